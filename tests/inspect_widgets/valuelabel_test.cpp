// The information pane's value label drawn and measured from its own kept layout: the same
// pixels and heights as the selectable label's text document gives, for every kind of value.
#include "widgetrenders.h"
#include "inspect/widgets/valuelabel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace valuelabel_test {

namespace {

void setUpAsInThePane(QLabel &label, const QString &text)
{
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    label.setFont(font);
    label.setWordWrap(true);
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label.setText(text);
    label.setContextMenuPolicy(Qt::NoContextMenu);
}

struct Value
{
    const char *name;
    QString text;
};

QList<Value> values()
{
    const QString words = QStringLiteral("Copyright 2004 by a foundry of several people, all rights reserved; "
                                         "licensed for use on any number of desktops.");
    return {
        {"short", QStringLiteral("Bold")},
        {"empty", QString()},
        {"wrapping", words},
        {"unbroken path",
         QStringLiteral("/home/someone/.local/share/fonts/Typarium/Collections/AVeryLongFolderName/"
                        "AnotherLongFolder/SomeFamily-BoldCondensedItalic.otf")},
        {"path after words", QStringLiteral("in /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-BoldOblique.ttf now")},
        {"several lines", QStringLiteral("first line\nsecond line, which is a good deal longer than the pane is wide\n\nfourth")},
        {"carriage returns", QStringLiteral("one\r\ntwo\rthree")},
        {"tabs", QStringLiteral("a\tb\tc")},
        {"cjk", QString::fromUtf8("思源黑体是一套开源的泛中日韩字体，包含简体中文、繁体中文、日文和韩文的字形。")},
        {"arabic", QString::fromUtf8("هذا نص عربي طويل بما يكفي ليلتف على عدة أسطر في لوحة المعلومات الضيقة")},
        {"hebrew", QString::fromUtf8("זהו טקסט עברי ארוך מספיק כדי לגלוש על פני כמה שורות בחלונית")},
        {"mixed direction", QString::fromUtf8("Version 1.0 \u05d2\u05e8\u05e1\u05d4 and more")},
        {"trimmed", QStringLiteral("  spaced out value  ").trimmed()},
    };
}

QImage drawn(QWidget &widget, qreal ratio)
{
    return render(widget, ratio).convertToFormat(QImage::Format_ARGB32);
}

TEST(ValueLabel, DrawsAndMeasuresAsTheSelectableLabel)
{
    for (const Value &value : values()) {
        for (int width : {120, 201, 284}) {
            for (int extra : {0, 7}) {
                SCOPED_TRACE(testing::Message() << value.name << " at " << width << " + " << extra);
                QLabel reference;
                ValueLabel label;
                setUpAsInThePane(reference, value.text);
                setUpAsInThePane(label, value.text);
                for (int asked : {width, width / 3, 0, 1000})
                    ASSERT_EQ(label.heightForWidth(asked), reference.heightForWidth(asked)) << asked;
                // A row taller than its text: centred as the label centres it.
                // No text is measured by the label's hint.
                const QSize size(width, std::max(reference.heightForWidth(width), reference.sizeHint().height()) + extra);
                reference.resize(size);
                label.resize(size);
                for (qreal ratio : {1.0, 2.0}) {
                    const QImage expected = drawn(reference, ratio);
                    const QImage image = drawn(label, ratio);
                    ASSERT_EQ(image, expected) << "at ratio " << ratio;
                }
                EXPECT_FALSE(label.drawsWithTextControl());
            }
        }
    }
}

// One label taking value after value, a new font, margins and alignment (as the pane's
// labels do from face to face) measures each time as a label made for it.
TEST(ValueLabel, MeasuresEachNewValueFontAndMarginAsAFreshLabel)
{
    ValueLabel label;
    setUpAsInThePane(label, QStringLiteral("before"));
    const auto check = [&label](const char *step) {
        SCOPED_TRACE(step);
        // Given a text before, as the label was: no text is measured by whether it ever had one.
        ValueLabel fresh;
        setUpAsInThePane(fresh, QStringLiteral("before"));
        fresh.setText(label.text());
        fresh.setFont(label.font());
        fresh.setContentsMargins(label.contentsMargins());
        fresh.setAlignment(label.alignment());
        for (int width : {120, 201, 40, 201, 120})
            ASSERT_EQ(label.heightForWidth(width), fresh.heightForWidth(width)) << width;
        ASSERT_EQ(label.sizeHint(), fresh.sizeHint());
        ASSERT_EQ(label.minimumSizeHint(), fresh.minimumSizeHint());
    };
    for (const Value &value : values()) {
        label.setText(value.text);
        check(value.name);
    }
    label.setText(values()[2].text);
    check("the wrapping value again");
    QFont larger = label.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    label.setFont(larger);
    check("larger font");
    label.setContentsMargins(3, 2, 9, 4);
    check("margins");
    label.setAlignment(Qt::AlignRight | Qt::AlignTop);
    check("alignment");
}

// Nothing moves once the user selects: the label's hints stay, and it draws as before.
TEST(ValueLabel, SelectingKeepsTheHintsAndThePixels)
{
    QWidget window;
    ValueLabel label(&window);
    setUpAsInThePane(label, values()[2].text);
    label.resize(201, label.heightForWidth(201));
    window.resize(240, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QSize hint = label.sizeHint();
    const QSize minimum = label.minimumSizeHint();
    const int height = label.heightForWidth(201);
    const QImage before = drawn(label, 1);

    label.setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(label.hasFocus());
    EXPECT_TRUE(label.drawsWithTextControl());
    EXPECT_EQ(label.sizeHint(), hint);
    EXPECT_EQ(label.minimumSizeHint(), minimum);
    EXPECT_EQ(label.heightForWidth(201), height);
    label.setSelection(0, 9);
    EXPECT_EQ(label.selectedText(), "Copyright");
    EXPECT_NE(drawn(label, 1), before);

    // Focus gone elsewhere: the selection goes, and the cheap drawing is back.
    label.clearFocus();
    EXPECT_FALSE(label.hasSelectedText());
    EXPECT_FALSE(label.drawsWithTextControl());
    EXPECT_EQ(drawn(label, 1), before);
}

// A row's title, drawn and measured from its one kept line: the same hints and pixels as a
// label, as the pane sets titles up (right-aligned in a small font, in the placeholder colour),
// for the titles of a large selection one after another on one label, and aligned otherwise.
TEST(TitleLabel, DrawsAndMeasuresAsALabel)
{
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    const auto setUp = [&font](QLabel &label, const QString &text, Qt::Alignment alignment) {
        label.setFont(font);
        label.setAlignment(alignment);
        label.setForegroundRole(QPalette::PlaceholderText);
        label.setText(text);
    };
    const QStringList titles = {
        QStringLiteral("Fonts (142779)"),   QStringLiteral("Files (142778)"),
        QStringLiteral("Families (98123)"), QStringLiteral("Version"),
        QString::fromUtf8("字体 (12)"),      QString::fromUtf8("גרסה"),
        QStringLiteral("Opt. size"),
    };
    TitleLabel label;
    for (const Qt::Alignment alignment : {Qt::AlignRight | Qt::AlignTop, Qt::AlignLeft | Qt::AlignTop,
                                          Qt::AlignHCenter | Qt::AlignTop, Qt::AlignLeft | Qt::AlignVCenter}) {
        for (const QString &title : titles) {
            SCOPED_TRACE(testing::Message() << title.toStdString() << " aligned " << int(alignment));
            QLabel reference;
            setUp(reference, title, alignment);
            setUp(label, title, alignment);
            ASSERT_EQ(label.sizeHint(), reference.sizeHint());
            ASSERT_EQ(label.minimumSizeHint(), reference.minimumSizeHint());
            // In a cell wider and taller than the title, as the pane's column gives it.
            const QSize size = reference.sizeHint() + QSize(23, 6);
            reference.resize(size);
            label.resize(size);
            for (qreal ratio : {1.0, 2.0})
                ASSERT_EQ(drawn(label, ratio), drawn(reference, ratio)) << "at ratio " << ratio;
        }
    }
    // A title shown before, in a larger font: measured and drawn in that font.
    font.setPointSizeF(font.pointSizeF() * 2);
    {
        QLabel reference;
        setUp(reference, titles.first(), Qt::AlignRight | Qt::AlignTop);
        setUp(label, titles.first(), Qt::AlignRight | Qt::AlignTop);
        ASSERT_EQ(label.sizeHint(), reference.sizeHint());
        reference.resize(reference.sizeHint());
        label.resize(reference.sizeHint());
        EXPECT_EQ(drawn(label, 2.0), drawn(reference, 2.0));
    }
    // A mnemonic, or a title disabled, is the label's own drawing.
    for (const bool enabled : {true, false}) {
        QLabel reference;
        setUp(reference, enabled ? QStringLiteral("&Kind") : QStringLiteral("Kind"), Qt::AlignRight | Qt::AlignTop);
        setUp(label, reference.text(), Qt::AlignRight | Qt::AlignTop);
        reference.setEnabled(enabled);
        label.setEnabled(enabled);
        reference.resize(reference.sizeHint());
        label.resize(reference.sizeHint());
        EXPECT_EQ(label.sizeHint(), reference.sizeHint());
        EXPECT_EQ(drawn(label, 1.0), drawn(reference, 1.0));
    }
}

} // namespace

} // namespace valuelabel_test
