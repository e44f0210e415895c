// The information pane's values as a user selects and copies them in the running application,
// while the arrow keys move from face to face without filling each label's text document.
#include "userpaths.h"

#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/valuelabel.h"

#include <QAccessible>
#include <QClipboard>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>

namespace valuelabels_test {

using namespace UserPaths;

namespace {

// The pane shown on the first face of the test set; false when it cannot be.
bool showFirstFaceInThePane(bool &paneWasShown)
{
    frame().show();
    frame().raise();
    frame().activateWindow();
    if (!QTest::qWaitForWindowActive(&frame()))
        return false;
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200);
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    if (!infoButton || fontList()->model()->rowCount() < 3)
        return false;
    paneWasShown = infoButton->isChecked();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {},
                      centreOf(fontList(), fontList()->model()->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(400); // no double click with the next one
    return true;
}

void restorePane(bool paneWasShown)
{
    if (!paneWasShown)
        QTest::mouseClick(find<QToolButton>(QStringLiteral("toggleInformationButton")), Qt::LeftButton);
}

QList<ValueLabel *> shownValues()
{
    QList<ValueLabel *> labels;
    for (ValueLabel *label : frame().informationPane()->panel()->widget()->findChildren<ValueLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            labels.append(label);
    return labels;
}

// A shown value whose first line starts with a word of letters, and that word.
ValueLabel *valueStartingWithAWord(QString &word)
{
    for (ValueLabel *label : shownValues()) {
        const QString first = label->text().section(QLatin1Char(' '), 0, 0);
        if (first.size() >= 3 && label->text().size() > first.size()
            && std::all_of(first.cbegin(), first.cend(), [](QChar c) { return c.isLetter(); })) {
            word = first;
            return label;
        }
    }
    return nullptr;
}

// The middle of the first line, at x.
QPoint onFirstLine(const QLabel &label, int x)
{
    return {x, label.fontMetrics().height() / 2};
}

QTextDocument *documentOf(const QLabel &label)
{
    return label.findChild<QTextDocument *>();
}

TEST(Panes, AValueIsSelectedByDragAndDoubleClickAndCopied)
{
    bool paneWasShown = false;
    ASSERT_TRUE(showFirstFaceInThePane(paneWasShown));
    QString word;
    ValueLabel *label = valueStartingWithAWord(word);
    ASSERT_TRUE(label) << "no value of several words in the pane";
    const QImage before = label->grab().toImage();

    // A drag across the first word and the space after it.
    const int across = label->fontMetrics().horizontalAdvance(word + QLatin1Char(' ')) + 1;
    QTest::mousePress(label, Qt::LeftButton, {}, onFirstLine(*label, 1));
    QTest::mouseMove(label, onFirstLine(*label, across / 2));
    QTest::mouseMove(label, onFirstLine(*label, across));
    QTest::mouseRelease(label, Qt::LeftButton, {}, onFirstLine(*label, across));
    EXPECT_TRUE(label->drawsWithTextControl());
    EXPECT_EQ(label->selectedText(), word + QLatin1Char(' '));
    QApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), word + QLatin1Char(' '));

    // A double click on the word takes the word alone.
    QTest::qWait(400);
    QTest::mouseDClick(label, Qt::LeftButton, {}, onFirstLine(*label, label->fontMetrics().horizontalAdvance(word) / 2));
    EXPECT_EQ(label->selectedText(), word);

    // Keyboard selection once it has the focus: from the start, three characters.
    QTest::mouseClick(label, Qt::LeftButton, {}, onFirstLine(*label, 0));
    ASSERT_TRUE(label->hasFocus());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(label, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(label->selectedText(), word.left(3));

    // Back in the list: the selection goes, and the value is drawn as before it.
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {},
                      centreOf(fontList(), fontList()->model()->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(50);
    EXPECT_FALSE(label->hasSelectedText());
    EXPECT_FALSE(label->drawsWithTextControl());
    EXPECT_EQ(label->grab().toImage(), before);
    restorePane(paneWasShown);
}

// Screen readers and the focus see the values as selectable labels: the same role, name,
// state and focus policy as a label of the same settings made afresh.
TEST(Panes, TheValuesReadAndTakeTheFocusAsSelectableLabels)
{
    bool paneWasShown = false;
    ASSERT_TRUE(showFirstFaceInThePane(paneWasShown));
    const QList<ValueLabel *> labels = shownValues();
    ASSERT_FALSE(labels.isEmpty());
    for (ValueLabel *label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        QLabel fresh(label->parentWidget());
        fresh.setFont(label->font());
        fresh.setWordWrap(true);
        fresh.setTextFormat(Qt::PlainText);
        fresh.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        fresh.setText(label->text());
        EXPECT_EQ(label->focusPolicy(), fresh.focusPolicy());
        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(label);
        QAccessibleInterface *expected = QAccessible::queryAccessibleInterface(&fresh);
        ASSERT_TRUE(shown && expected);
        EXPECT_EQ(shown->role(), expected->role());
        EXPECT_EQ(shown->text(QAccessible::Name), label->text());
        EXPECT_EQ(shown->text(QAccessible::Name), expected->text(QAccessible::Name));
        EXPECT_EQ(shown->state().selectableText, expected->state().selectableText);
        EXPECT_EQ(shown->state().focusable, expected->state().focusable);
        EXPECT_EQ(bool(shown->textInterface()), bool(expected->textInterface()));
    }
    restorePane(paneWasShown);
}

// From face to face by the arrow keys the values are drawn from their own layouts: no label's
// text document is filled with its new value.
TEST(Panes, ArrowKeysShowTheValuesWithoutFillingTextDocuments)
{
    bool paneWasShown = false;
    ASSERT_TRUE(showFirstFaceInThePane(paneWasShown));
    int shown = 0;
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(fontList(), key);
        QTest::qWait(50);
        const std::string row = "row " + std::to_string(fontList()->currentIndex().row());
        for (ValueLabel *label : shownValues()) {
            ++shown;
            EXPECT_FALSE(label->drawsWithTextControl()) << row;
            if (QTextDocument *document = documentOf(*label)) {
                EXPECT_NE(document->toPlainText(), label->text()) << row << ": " << label->text().toStdString();
            }
        }
    }
    EXPECT_GT(shown, 0);
    restorePane(paneWasShown);
}

} // namespace

} // namespace valuelabels_test
