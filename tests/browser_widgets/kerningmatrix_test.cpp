/*
 * Drives a grid of glyph cells inside a scroll area with synthetic key and mouse events and checks
 * which cell ends up selected. A fixture fills rows of unequal length, so the tests meet cells
 * that exist, cells past a row's end and coordinates outside the grid. Selection changes are
 * counted through a signal spy, and a rendering at ratio 2 shows whether valid and empty cells are
 * painted differently.
 */
#include "testenv.h"
#include "widgettestutil.h"

#include "browser/widgets/kerningmatrix.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Rows of 3, 6 and 2 glyphs of DejaVu Sans.
struct MatrixFixture {
    QScrollArea scroll;
    // The scroll area takes ownership in setWidget, so the matrix is not deleted here.
    VLKerningMatrix *matrix = new VLKerningMatrix;

    MatrixFixture()
    {
        scroll.setWidget(matrix);
        scroll.resize(260, 160);
        const auto face = TextEngine::Face::fromFile(
            QString::fromStdString(TestPaths::fontCorpus()) + "/truetype/dejavu/DejaVuSans.ttf");
        matrix->setFace(face, 20);
        // Sized to the longest row: three rows of six cells, of which the loop below makes valid
        // only those with a letter.
        matrix->setNumberOfRows(3, 6);
        const QString rows[] = {QStringLiteral("AVT"), QStringLiteral("LTYWPo"), QStringLiteral("ry")};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                VLKerningMatrix::Cell &cell = matrix->cellStructAt(r, c);
                // If the face could not be loaded, glyph 1 stands in, so the cells still hold a
                // glyph other than 0.
                cell.glyph = face ? quint16(face->glyphForCharacter(rows[r].at(c).unicode())) : 1;
                cell.isValid = true;
            }
        scroll.show();
        QApplication::setActiveWindow(&scroll);
    }
    QPoint centre(int row, int column) const
    {
        // Cells are 30 pixels square: row 1, column 3 gives the point (105, 45).
        return {column * 30 + 15, row * 30 + 15};
    }
};

} // namespace

TEST(KerningMatrixTest, KeysWalkRowsOfDifferentLengths)
{
    MatrixFixture f;
    QSignalSpy selected(f.matrix, &VLKerningMatrix::selectionChanged);
    EXPECT_TRUE(f.matrix->selectCellAt(1, 5));
    QTest::keyClick(f.matrix, Qt::Key_Down); // into a row of 2: its last glyph
    EXPECT_EQ(f.matrix->selectedRow(), 2);
    EXPECT_EQ(f.matrix->selectedColumn(), 1);
    QTest::keyClick(f.matrix, Qt::Key_Right); // last glyph of the last row: stays
    EXPECT_EQ(f.matrix->selectedColumn(), 1);
    QTest::keyClick(f.matrix, Qt::Key_Left);
    QTest::keyClick(f.matrix, Qt::Key_Left); // column 0: the previous row's last glyph
    EXPECT_EQ(f.matrix->selectedRow(), 1);
    EXPECT_EQ(f.matrix->selectedColumn(), 5);
    QTest::keyClick(f.matrix, Qt::Key_Right); // past the row's end: the next row's start
    EXPECT_EQ(f.matrix->selectedRow(), 2);
    EXPECT_EQ(f.matrix->selectedColumn(), 0);
    EXPECT_TRUE(f.matrix->selectCellAt(0, 0));
    // The count is taken after the jump to (0, 0), so the two keys in the top left corner must add
    // nothing to it.
    const int before = int(selected.count());
    QTest::keyClick(f.matrix, Qt::Key_Left);
    QTest::keyClick(f.matrix, Qt::Key_Up);
    EXPECT_EQ(selected.count(), before);
    EXPECT_EQ(f.matrix->selectedRow(), 0);
}

TEST(KerningMatrixTest, ClicksDragsSpareCellAndRefill)
{
    MatrixFixture f;
    QSignalSpy selected(f.matrix, &VLKerningMatrix::selectionChanged);
    QTest::mouseClick(f.matrix, Qt::LeftButton, {}, f.centre(0, 1));
    EXPECT_EQ(selected.count(), 1);
    QTest::mouseClick(f.matrix, Qt::LeftButton, {}, f.centre(0, 1)); // the same cell: nothing
    QTest::mouseClick(f.matrix, Qt::LeftButton, {}, f.centre(0, 4)); // empty: nothing
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(f.matrix->selectedColumn(), 1);
    EXPECT_TRUE(f.matrix->hasFocus());
    // A drag sends one change per newly entered valid cell.
    QTest::mousePress(f.matrix, Qt::LeftButton, {}, f.centre(1, 0));
    for (int column = 1; column < 4; ++column) {
        QMouseEvent move(QEvent::MouseMove, QPointF(f.centre(1, column)), f.matrix->mapToGlobal(QPointF(f.centre(1, column))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.matrix, &move);
    }
    QTest::mouseRelease(f.matrix, Qt::LeftButton, {}, f.centre(1, 3));
    // One for the first click, one for the press on (1, 0) and three for columns 1 to 3; the
    // release adds none.
    EXPECT_EQ(selected.count(), 5);

    // Outside the grid the call still gives a writable cell, but what is written there does not
    // last: the next call reads invalid again.
    f.matrix->cellStructAt(9, 9).isValid = true;
    EXPECT_FALSE(f.matrix->cellStructAt(9, 9).isValid);
    EXPECT_FALSE(f.matrix->cellStructAt(-1, 0).isValid);

    const QImage image = renderWidget(*f.matrix, 2.0);
    saveScreenshot(image, QStringLiteral("kerning-matrix-2x"));
    int inkValid = 0, inkEmpty = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            inkValid += probe(image, x, 30 + y).lightness() < 100;  // row 1, column 0
            // Row 2 holds two glyphs, so column 4 is a cell without one and must show no dark
            // pixel.
            inkEmpty += probe(image, 120 + x, 60 + y).lightness() < 100; // row 2, column 4
        }
    EXPECT_GT(inkValid, 10);
    EXPECT_EQ(inkEmpty, 0);

    // Fewer rows: the old selection lies outside; its glyph reads 0.
    f.matrix->setNumberOfRows(1, 3);
    EXPECT_EQ(f.matrix->selectedGlyph(), 0);
    EXPECT_EQ(f.matrix->selectedRow(), 1);
    // The grid fills at least the visible area.
    EXPECT_GE(f.matrix->width(), f.scroll.viewport()->width());
}
