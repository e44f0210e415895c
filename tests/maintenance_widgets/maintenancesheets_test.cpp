/*
 * Tests the table model of font cache files and two maintenance sheets, first by rendering each
 * sheet into an image at ratios 1 and 2, then by showing it and pressing keys. Modal runs are
 * answered by a key press queued before exec is entered. The images are written out only on
 * request, and no test compares them with stored pictures.
 */
#include "maintenance/maintenancecachefilesmodel.h"
#include "maintenance/widgets/maintenancesheets.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace maintenancesheets_test {

namespace {

QList<CleanController::CacheFile> sampleFiles()
{
    // The order matters to the tests: row 1 is the tag file, row 3 has the size -1 for unreadable,
    // and the first three rows are those with a size.
    return {{"/var/cache/fontconfig/3830d5c3ddfd5cd38a049b759396e72e-le64.cache-8", 2048, true},
            {"/var/cache/fontconfig/CACHEDIR.TAG", 200, true},
            {"/home/user/.cache/fontconfig/0b1bcc92b4d25cc154d77dafe3bceaa0-le64.cache-8", 1024 * 1024,
             false},
            {"/home/user/.cache/fontconfig/unreadable.cache-8", -1, false}};
}

// Where reviewers want the pictures of the sheets: TYPARIUM_SCREENSHOTS_DIR, else nowhere.
void saveForReview(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TYPARIUM_SCREENSHOTS_DIR");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + name);
}

// Renders a widget as the screen would at the ratio, for the reviewer's eye and pixel probes.
QImage render(QWidget *widget, qreal ratio)
{
    // Sizes the widget to its hint first. The image is measured in device pixels, and setting the
    // ratio makes the painter scale, so a widget of 300 by 200 at ratio 2 fills an image of 600 by
    // 400. The white fill is needed because a new QImage holds undefined pixels.
    widget->adjustSize();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

TEST(FontCacheFilesModel, RowsSizesAndTotal)
{
    FontCacheFilesModel model;
    // Attached before the files are set, so it also watches the change from 0 to 4 rows; in fatal
    // mode an inconsistent model ends the test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    model.setFiles(sampleFiles());
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(1, FontCacheFilesModel::PathColumn).data().toString(),
              "/var/cache/fontconfig/CACHEDIR.TAG");
    EXPECT_FALSE(model.index(1, FontCacheFilesModel::SizeColumn).data().toString().isEmpty());
    // An unreadable size shows nothing and counts nothing.
    EXPECT_TRUE(model.index(3, FontCacheFilesModel::SizeColumn).data().toString().isEmpty());
    // Compares with a model of the three readable files, so the test does not depend on how a size
    // is written.
    FontCacheFilesModel same;
    same.setFiles(sampleFiles().mid(0, 3));
    EXPECT_EQ(model.totalSizeText(), same.totalSizeText());
}

TEST(MaintenanceSheets, FontCacheSheetListsFilesAndAnswersTheKeyboard)
{
    FontCacheSheet sheet;
    EXPECT_FALSE(sheet.okButton()->isEnabled()); // nothing to clean
    sheet.setFiles(sampleFiles());
    EXPECT_TRUE(sheet.okButton()->isEnabled());
    EXPECT_TRUE(sheet.okButton()->isDefault());
    EXPECT_EQ(sheet.table()->model()->rowCount(), 4);
    EXPECT_FALSE(sheet.completeSize()->text().isEmpty());

    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = render(&sheet, ratio);
        EXPECT_EQ(image.width(), int(sheet.width() * ratio));
        saveForReview(image, QString("maintenance-fontcaches@%1x.png").arg(int(ratio)));
    }
    // The path column takes the room; sizes are not cut.
    sheet.resize(700, 400);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QHeaderView *header = sheet.table()->horizontalHeader();
    EXPECT_GT(header->sectionSize(FontCacheFilesModel::PathColumn),
              3 * header->sectionSize(FontCacheFilesModel::SizeColumn));

    // Return takes the default button, Escape cancels.
    QTimer::singleShot(0, &sheet, [&] { QTest::keyClick(&sheet, Qt::Key_Return); });
    EXPECT_EQ(sheet.exec(), QDialog::Accepted);
    QTimer::singleShot(0, &sheet, [&] { QTest::keyClick(&sheet, Qt::Key_Escape); });
    EXPECT_EQ(sheet.exec(), QDialog::Rejected);
}

TEST(MaintenanceSheets, SystemFolderSheetTakesTheCacheChoiceFromTheKeyboard)
{
    SystemFolderSheet sheet;
    EXPECT_FALSE(sheet.cleanCaches());
    for (qreal ratio : {1.0, 2.0})
        saveForReview(render(&sheet, ratio),
                      QString("maintenance-systemfolders@%1x.png").arg(int(ratio)));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.cleanCacheCheckbox()->setFocus();
    QTest::keyClick(sheet.cleanCacheCheckbox(), Qt::Key_Space);
    EXPECT_TRUE(sheet.cleanCaches());
    QTimer::singleShot(0, &sheet, [&] { QTest::keyClick(&sheet, Qt::Key_Return); });
    EXPECT_EQ(sheet.exec(), QDialog::Accepted);
    // The choice can still be read after the sheet has closed.
    EXPECT_TRUE(sheet.cleanCaches());
}

} // namespace

} // namespace maintenancesheets_test
