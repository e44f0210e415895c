// The document fonts window offscreen: PDFs made by Qt, the documents and their fonts with
// their library state, activation from the check box, the report dialog.
#include "../documents/documenttestlibrary.h"
#include "documents/pdffonts.h"
#include "documents/widgets/documentfontswindow.h"
#include "widgetrenders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

QString writePdfWithFonts(const QString &path, const QStringList &fontFiles)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    int y = 300;
    for (const QString &file : fontFiles) {
        const int id = QFontDatabase::addApplicationFont(file);
        EXPECT_GE(id, 0) << file.toStdString();
        const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
        QFont font(family, 14);
        font.setBold(file.contains("Bold"));
        painter.setFont(font);
        painter.drawText(200, y, QStringLiteral("Quenby and Tessel"));
        y += 400;
    }
    painter.end();
    return path;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

bool waitForScan(DocumentFontsController &controller)
{
    QSignalSpy finished(&controller, &DocumentFontsController::scanFinished);
    return finished.wait(30000);
}

} // namespace

TEST(DocumentFontsPdf, FindsTheFontsQtEmbedded)
{
    QTemporaryDir dir;
    const QString pdf = writePdfWithFonts(
        dir.filePath("Embedded.pdf"), {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"});
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DocumentFonts::ParseResult result = DocumentFonts::fontsInPdf(file.readAll());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.fonts.keys().join(u',').toStdString(), "DejaVuSans-Bold,DejaVuSerif");
}

TEST(DocumentFontsWindow, ListsFontsWithTheirStateActivatesAndReports)
{
    DocumentTestLibrary library;
    QTemporaryDir dir;
    writeFile(dir.filePath("Flyer.eps"),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentNeededFonts: TypariumTest-Regular\n"
              "%%+ TypariumSans-Bold\n%%+ Absent-Font\n");
    writeFile(dir.filePath("Poster.svg"), "<text x=\"0\" font-family=\"TypariumSans-Bold\"/>");

    DocumentFontsController controller;
    DocumentFontsWindow window(&controller, [&] { return SourceItemPtr(library.sets); });
    window.resize(560, 680);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.infoForFilesInArray({dir.path()});
    EXPECT_TRUE(window.statusPanel()->isVisible());
    ASSERT_TRUE(waitForScan(controller));
    EXPECT_FALSE(window.statusPanel()->isVisible());

    // The last document found is selected; its fonts show their library state.
    QListView *documents = window.documentsView();
    ASSERT_EQ(documents->model()->rowCount(), 2);
    documents->setCurrentIndex(documents->model()->index(0, 0)); // Flyer.eps
    QTableView *fonts = window.fontsView();
    ASSERT_EQ(fonts->model()->rowCount(), 3);
    EXPECT_EQ(fonts->model()->index(0, 0).data().toString(), "Absent-Font");
    EXPECT_TRUE(window.openButton()->isEnabled());
    EXPECT_TRUE(window.createSetButton()->isEnabled());

    render(window, 1).save(QDir::homePath() + "/document-fonts-1x.png");
    render(window, 2).save(QDir::homePath() + "/document-fonts-2x.png");
    if (qEnvironmentVariableIsSet("TYPARIUM_SCREENSHOT_DIR")) {
        const QString shots = qEnvironmentVariable("TYPARIUM_SCREENSHOT_DIR");
        render(window, 1).save(shots + "/document-fonts-1x.png");
        render(window, 2).save(shots + "/document-fonts-2x.png");
    }

    // The missing font's row is gray; the face of a found one is black.
    const QRect missingRect = fonts->visualRect(fonts->model()->index(0, 0));
    const QRect foundRect = fonts->visualRect(fonts->model()->index(2, 0));
    ASSERT_FALSE(missingRect.isEmpty());
    const QImage view = fonts->viewport()->grab().toImage();
    auto darkest = [&](const QRect &rect) {
        int value = 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                value = std::min(value, qGray(view.pixel(x, y)));
        return value;
    };
    EXPECT_GT(darkest(missingRect), darkest(foundRect) + 40);

    // Clicking the check box of TypariumTest-Regular activates it for every program.
    const QModelIndex status = fonts->model()->index(2, FoundFontsModel::StatusColumn);
    EXPECT_EQ(fonts->model()->index(2, 0).data().toString(), "TypariumTest-Regular");
    fonts->scrollTo(status);
    QStyleOptionViewItem option;
    option.initFrom(fonts);
    option.rect = fonts->visualRect(status);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = fonts->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                     &option, fonts);
    QTest::mouseClick(fonts->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(status.data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_TRUE(fcFaces().contains("TypariumTest-Regular"));
    // And the keyboard turns it off again.
    fonts->setFocus();
    fonts->setCurrentIndex(status);
    QTest::keyClick(fonts, Qt::Key_Space);
    EXPECT_EQ(status.data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));

    // Several documents: no Open, report and set stay.
    documents->selectAll();
    EXPECT_EQ(fonts->model()->rowCount(), 0);
    EXPECT_FALSE(window.openButton()->isEnabled());
    EXPECT_TRUE(window.reportButton()->isEnabled());
    window.createSetButton()->click();
    EXPECT_EQ(library.sets->subSets().size(), 1);

    // The report of both, with library faces, saved where the user chose.
    UserDefaults::standardUserDefaults().setBool(true, "FontDetector_showLocalFontInfo");
    window.reportButton()->click();
    auto *dialog = window.findChild<DocumentFontReportDialog *>();
    ASSERT_TRUE(dialog);
    const QString text = dialog->reportText();
    EXPECT_TRUE(text.contains(dir.filePath("Flyer.eps") + ":\n\tPostScript Name: Absent-Font\n"));
    EXPECT_TRUE(text.contains("\t\tFormat (detailed): "));
    dialog->findChild<QCheckBox *>()->setChecked(false);
    EXPECT_FALSE(dialog->reportText().contains("\t\tFormat (detailed): "));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("FontDetector_showLocalFontInfo"));
    ASSERT_TRUE(dialog->saveTo(dir.filePath("Report.txt")));
    QFile saved(dir.filePath("Report.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), dialog->reportText());
    render(*dialog, 2).save(QDir::homePath() + "/document-report-2x.png");
    if (qEnvironmentVariableIsSet("TYPARIUM_SCREENSHOT_DIR"))
        render(*dialog, 1).save(qEnvironmentVariable("TYPARIUM_SCREENSHOT_DIR") + "/document-report-1x.png");
    dialog->close();

    // Closing the window forgets every document.
    window.close();
    EXPECT_EQ(documents->model()->rowCount(), 0);
}

TEST(DocumentFontsWindow, ADocumentWithoutFontsWarnsWithTheReasonAndCloses)
{
    DocumentTestLibrary library;
    QTemporaryDir dir;
    writeFile(dir.filePath("Broken.pdf"), "%PDF-1.4\n1 0 obj <<");
    DocumentFontsController controller;
    DocumentFontsWindow window(&controller);
    window.infoForFilesInArray({dir.filePath("Broken.pdf")});
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(waitForScan(controller));
    const QList<ScriptedPrompt::Asked> asked = library.prompt.askedAlerts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].message.startsWith("No fonts found in the selected document(s)."));
    EXPECT_TRUE(asked[0].message.contains("Broken.pdf: The PDF document cannot be read"));
    EXPECT_FALSE(window.isVisible());
}
