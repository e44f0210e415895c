// The information rows' own layout places every kind of row exactly where the two-column grid
// it replaces put them, at any width, in either direction, as values change and rows hide,
// and answers the levels above it as the grid answered them.
#include "inspect/widgets/inforowslayout.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/valuelabel.h"
#include "additions/widgets/labelcolorpicker.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace inforowslayout_test {

namespace {

// One point below the application's font but never under 7: a 10 point font gives 9, a 7.5 point
// one gives 7. A font set in pixels reports a point size of -1 and also ends at 7.
QFont smallFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

// One page of rows: the same widgets whichever layout places them.
struct Page
{
    QWidget widget;
    // Titles and values run in parallel: the same index is the same row. The lists own nothing;
    // the widgets are children of the page's widget and go with it.
    QList<QLabel *> titles;
    QList<QWidget *> values;

    void add(const QString &title, QWidget *value)
    {
        auto *label = new QLabel(title, &widget);
        label->setFont(smallFont());
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setForegroundRole(QPalette::PlaceholderText);
        // Values arrive without a parent; from here the page owns them.
        value->setParent(&widget);
        titles.append(label);
        values.append(value);
    }
    ValueLabel *text(const QString &title, const QString &value)
    {
        auto *label = new ValueLabel;
        label->setFont(smallFont());
        // A wrapped text's height depends on its width, which is the hard part for the layout
        // under test.
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setText(value);
        add(title, label);
        return label;
    }
    // The order is part of the test, which reaches rows by index: 0, 1 and 6 must be labels, 4 the
    // text edit, and 2 is the row hidden at the end. A new row belongs after the last.
    void fill()
    {
        text(QStringLiteral("Name"), QStringLiteral("DejaVu Sans Bold"));
        text(QStringLiteral("Copyright"),
             QStringLiteral("Copyright (c) 2003 by a foundry of several people, all rights reserved; "
                            "licensed for use on any number of desktops."));
        add(QStringLiteral("Rating"), new RatingStarsControl);
        add(QStringLiteral("Label"), new LabelColorSelectionView);
        auto *comment = new QPlainTextEdit;
        comment->setFont(smallFont());
        comment->setFrameShape(QFrame::NoFrame);
        comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        comment->setPlainText(QStringLiteral("A comment"));
        add(QStringLiteral("Comments"), comment);
        text(QStringLiteral("Location"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        text(QStringLiteral("Empty"), QString());
        // This title sets the width of the title column for every row. Its value has no spaces,
        // yet may break between characters.
        text(QString::fromUtf8("A title much longer than the others"), QString::fromUtf8("思源黑体是一套开源的泛中日韩字体"));
    }
};

// The measure for the comparison: 8 around the page, 8 between title and value, 4 between rows.
void layOutAsGrid(Page &page)
{
    auto *grid = new QGridLayout(&page.widget);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Width to spare goes to the values, so the titles' column stays as wide as its longest title.
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < page.titles.size(); ++row) {
        grid->addWidget(page.titles[row], row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(page.values[row], row, 1, Qt::AlignTop);
    }
    // The empty row after the last one, index 8 for eight rows, takes the height to spare. Without
    // it the rows would spread over a page that is too tall.
    grid->setRowStretch(int(page.titles.size()), 1);
}

// No margins, spacings or stretch are set here: the layout has to bring the grid's numbers with
// it.
void layOutAsRows(Page &page)
{
    auto *rows = new InfoRowsLayout(&page.widget);
    for (int row = 0; row < page.titles.size(); ++row)
        rows->addRow(page.titles[row], page.values[row]);
}

// Setting a text only posts a request for a new layout. Such requests are delivered first, then
// the remaining events, and activate() does what is still due, so the geometry read afterwards is
// final.
void settle(Page &page, const QSize &size)
{
    page.widget.resize(size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    page.widget.layout()->activate();
}

void expectSamePlaces(Page &grid, Page &rows, const QSize &size, const char *when)
{
    settle(grid, size);
    settle(rows, size);
    SCOPED_TRACE(testing::Message() << when << " at " << size.width() << "x" << size.height());
    for (int row = 0; row < grid.titles.size(); ++row) {
        SCOPED_TRACE(grid.titles[row]->text().toStdString());
        EXPECT_EQ(grid.titles[row]->isHidden(), rows.titles[row]->isHidden());
        // A hidden widget is not placed and keeps an old geometry, so its position says nothing.
        if (grid.titles[row]->isHidden())
            continue;
        EXPECT_EQ(grid.titles[row]->geometry(), rows.titles[row]->geometry());
        EXPECT_EQ(grid.values[row]->geometry(), rows.values[row]->geometry());
    }
    // Besides the places, what a surrounding widget or scroll area asks a layout must be answered
    // alike.
    QLayout *a = grid.widget.layout();
    QLayout *b = rows.widget.layout();
    EXPECT_EQ(a->minimumSize(), b->minimumSize());
    EXPECT_EQ(a->sizeHint(), b->sizeHint());
    EXPECT_EQ(a->hasHeightForWidth(), b->hasHeightForWidth());
    EXPECT_EQ(a->expandingDirections(), b->expandingDirections());
    // Asked for widths other than the one just laid out too: at 300 also 285 and 340. An answer
    // remembered for the present width is not enough.
    for (int width : {size.width(), size.width() - 15, size.width() + 40})
        EXPECT_EQ(a->totalHeightForWidth(width), b->totalHeightForWidth(width)) << "width " << width;
}

} // namespace

TEST(InfoRowsLayout, PlacesTheRowsAsTheGridDid)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        Page grid;
        Page rows;
        // Filled before the layouts are made, because both layout functions walk the finished
        // lists of titles and values.
        for (Page *page : {&grid, &rows}) {
            page->fill();
            page->widget.setLayoutDirection(direction);
        }
        layOutAsGrid(grid);
        layOutAsRows(rows);
        grid.widget.show();
        rows.widget.show();
        const char *const side = direction == Qt::LeftToRight ? "left to right" : "right to left";
        SCOPED_TRACE(side);

        // At each width: the page as tall as its rows, and taller with room left below them.
        for (int width : {grid.widget.minimumSizeHint().width(), 230, 300, 420, 800}) {
            // The grid's height is used for both pages, so a layout that needs another height
            // shows up as a difference in places.
            const int height = grid.widget.layout()->totalHeightForWidth(width);
            expectSamePlaces(grid, rows, QSize(width, height), "as tall as the rows");
            expectSamePlaces(grid, rows, QSize(width, height + 120), "with room below");
        }

        // New values of other lengths, as the next face gives them; an unbroken path widens
        // the least width.
        const auto setText = [&](int row, const QString &text) {
            static_cast<QLabel *>(grid.values[row])->setText(text);
            static_cast<QLabel *>(rows.values[row])->setText(text);
        };
        setText(0, QStringLiteral("A"));
        setText(1, QStringLiteral("Short now"));
        expectSamePlaces(grid, rows, QSize(300, 500), "after shorter values");
        setText(6, QStringLiteral("/home/someone/.local/share/fonts/AVeryLongFolderName/SomeFamily-BoldCondensed.otf"));
        // Asked for again after the change, since the path may have raised the least width; the
        // rows must give the same number before the places are compared at it.
        const int least = grid.widget.minimumSizeHint().width();
        EXPECT_EQ(least, rows.widget.minimumSizeHint().width());
        expectSamePlaces(grid, rows, QSize(least, 600), "after an unbroken path");
        static_cast<QPlainTextEdit *>(grid.values[4])->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
        static_cast<QPlainTextEdit *>(rows.values[4])->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
        expectSamePlaces(grid, rows, QSize(least + 50, 600), "after a longer comment");

        // A hidden row takes no room and no spacing.
        for (Page *page : {&grid, &rows}) {
            // Title and value are hidden together. The rows below must move up by the row's height
            // and by the 4 between rows.
            page->titles[2]->hide();
            page->values[2]->hide();
        }
        expectSamePlaces(grid, rows, QSize(300, 600), "with a row hidden");
    }
}

} // namespace inforowslayout_test
