// PDF documents made to take seconds and gigabytes, handed to the running Typarium as a file
// manager hands them: the document fonts window scans them, the user reads in a message what
// was too large in each, and the window goes on with the next document.
#include "../documents/documentbuilders.h"
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"
#include "widgetlookup.h"

#include "documents/documentfontinfo.h"
#include "documents/widgets/documentfontswindow.h"
#include "shell/documentopener.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/widgetprompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace documentcaps_test {

namespace {

QString writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
    return path;
}

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray kPage = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> >>";
const QByteArray kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Quenby-Bold >>";

// One page listed once more than the longest documents have pages.
QByteArray tooManyPages()
{
    const QByteArray kids = QByteArray("3 0 R ").repeated(DocumentFonts::kMaxPdfPages + 1);
    return DocumentBuilders::pdf(
        {kCatalog, "<< /Type /Pages /Kids [" + kids + "] >>", kPage, kFont});
}

// Font resources of 300,000 entries: more text in one object than the scan reads.
QByteArray hugeFontResources()
{
    QByteArray fonts;
    for (int i = 0; i < 300'000; ++i)
        fonts += "/F" + QByteArray::number(i) + " 4 0 R ";
    return DocumentBuilders::pdf(
        {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /Resources << /Font << " + fonts + ">> >> >>", kFont});
}

// A composite font, named as writers name one: its descendant's name joined to its encoding's.
QByteArray compositeFont()
{
    return DocumentBuilders::pdf(
        {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage,
         "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Tessel-Italic-Identity-H /Encoding "
         "/Identity-H /DescendantFonts [5 0 R] >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Tessel-Italic >>"});
}

// Reads each message box of the application as it shows (its text and informative text) and
// answers it with its first button, as long as it lives.
class BoxReader
{
public:
    explicit BoxReader(std::function<void(const QString &message)> read)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [read = std::move(read)] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(window);
                if (box && box->isVisible() && !box->buttons().isEmpty()) {
                    read(box->text() + u'\n' + box->informativeText());
                    QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
                }
            }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

QString writeGoodPdf(const QString &path)
{
    return ShellPaths::writePdf(path, QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")));
}

} // namespace

TEST(UserPathsDocuments, DocumentsPastTheCapsAreRefusedWithWhatWasTooLargeAndTheWindowGoesOn)
{
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    const QString bomb = documents + QStringLiteral("/Bomb.pdf");
    QFile::remove(bomb);
    const std::string finding =
        TestPaths::sourceFixture("fuzz/documentpdf/pdf-nested-flate-xref-4g.pdf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(finding), bomb));
    const QString pages = writeFile(documents + QStringLiteral("/Pages.pdf"), tooManyPages());
    const QString resources = writeFile(documents + QStringLiteral("/Resources.pdf"),
                                        hugeFontResources());
    const QString good = writeGoodPdf(documents + QStringLiteral("/Good.pdf"));
    const QString composite = writeFile(documents + QStringLiteral("/Composite.pdf"),
                                        compositeFont());

    RunningApp::runApplication([&](ApplicationDelegate &delegate) {
        // Messages as the user sees them: boxes over the window, answered once read.
        WidgetPrompt prompt;
        Prompt::setCurrent(&prompt);
        auto documentFontsWindow = [] {
            return findWidgetNamed<DocumentFontsWindow>(QStringLiteral("documentFontsWindow"));
        };
        QString shown;
        bool overTheWindow = false;
        BoxReader reader([&](const QString &message) {
            if (message.contains(QStringLiteral("No fonts found"))) {
                shown = message;
                overTheWindow = documentFontsWindow() && documentFontsWindow()->isVisible();
            }
        });

        // Each document as the file manager hands it over: the window opens and scans it, and
        // the message over it says what was too large.
        const struct
        {
            QString path;
            QString reason;
        } refused[] = {
            {bomb, QStringLiteral("Bomb.pdf: The compressed cross-references of the PDF document "
                                  "unpack to more than %1 MB.")
                       .arg(DocumentFonts::kMaxPdfXrefStreamBytes >> 20)},
            {pages, QStringLiteral("Pages.pdf: The PDF document has more than %1 pages.")
                        .arg(DocumentFonts::kMaxPdfPages)},
            {resources,
             QStringLiteral("Resources.pdf: An object of the PDF document is larger than %1 MB.")
                 .arg(DocumentFonts::kMaxPdfObjectBytes >> 20)},
        };
        for (const auto &document : refused) {
            SCOPED_TRACE(document.path.toStdString());
            shown.clear();
            overTheWindow = false;
            delegate.documentOpener()->openFiles({document.path});
            ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
            EXPECT_TRUE(overTheWindow);
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Warning\nNo fonts found")))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(document.reason)) << shown.toStdString();
            ASSERT_TRUE(documentFontsWindow());
            EXPECT_TRUE(waitUntil([&] { return !documentFontsWindow()->isVisible(); }));
        }

        // The window goes on with the next document the user hands it.
        DocumentFontsWindow *window = documentFontsWindow();
        delegate.documentOpener()->openFiles({good});
        ASSERT_TRUE(waitUntil([&] {
            return window->isVisible() && window->documentsView()->model()->rowCount() == 1;
        }));
        QAbstractItemModel *fonts = window->fontsView()->model();
        ASSERT_TRUE(waitUntil([&] { return fonts->rowCount() == 1; }));
        EXPECT_EQ(fonts->index(0, 0).data().toString(), QStringLiteral("TypariumTest-Regular"));

        // A composite font is listed once, as the font it draws with.
        delegate.documentOpener()->openFiles({composite});
        ASSERT_TRUE(waitUntil([&] { return window->documentsView()->model()->rowCount() == 2; }));
        ASSERT_TRUE(waitUntil([&] {
            return fonts->rowCount() == 1
                   && fonts->index(0, 0).data().toString() != QStringLiteral("TypariumTest-Regular");
        }));
        EXPECT_EQ(fonts->index(0, 0).data().toString(), QStringLiteral("Tessel-Italic"));
        Prompt::setCurrent(nullptr);
    });
}

// A package that lists more fonts than are read shows those that were, and says above the
// list that it was cut and why; a Photoshop document, which names no fonts Typarium can read,
// ends in the message that no fonts were found, with the reason for it.
TEST(UserPathsDocuments, ACutListSaysSoAndAScanWithoutFontsSaysWhy)
{
    const QString documents = QDir::homePath() + QStringLiteral("/Hostile");
    QProcess generator;
    generator.start(QStringLiteral("/usr/bin/python3"),
                    {QString::fromStdString(TestPaths::sourceFixture("hostile_documents.py")), documents});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    RunningApp::runApplication([&](ApplicationDelegate &) {
        WidgetPrompt prompt;
        Prompt::setCurrent(&prompt);
        auto documentFontsWindow = [] {
            return findWidgetNamed<DocumentFontsWindow>(QStringLiteral("documentFontsWindow"));
        };
        QString shown;
        BoxReader reader([&](const QString &message) { shown = message; });

        // Tools > Detect Fonts in Documents..., the document chosen among all files.
        MainWindowFrame *frame = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("MainWindow"))
                frame = qobject_cast<MainWindowFrame *>(top);
        ASSERT_TRUE(frame);
        const auto scanChosen = [&](const QString &file) {
            frame->validateAll();
            QAction *detect = frame->actionNamed(QStringLiteral("examineDocuments:"));
            ASSERT_TRUE(detect && detect->isEnabled());
            detect->trigger();
            auto *panel = RunningApp::waitForWidget<QFileDialog>("detectFontsPanel");
            ASSERT_TRUE(panel);
            panel->selectNameFilter(panel->nameFilters().last());
            panel->setDirectory(QFileInfo(file).path());
            panel->selectFile(QFileInfo(file).fileName());
            static_cast<QDialog *>(panel)->accept();
        };
        scanChosen(documents + QStringLiteral("/no-fonts.psd"));
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        EXPECT_TRUE(shown.contains(QStringLiteral("No fonts found"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("no-fonts.psd: Typarium does not read the fonts of "
                                                  "documents of this kind.")))
            << shown.toStdString();

        shown.clear();
        scanChosen(documents + QStringLiteral("/many-fonts.idml"));
        DocumentFontsWindow *window = documentFontsWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] {
            return window->isVisible() && window->documentsView()->model()->rowCount() == 1
                   && !window->statusPanel()->isVisible();
        }, 60000));
        EXPECT_EQ(window->fontsView()->model()->rowCount(), int(DocumentFonts::kMaxXmpItems));
        EXPECT_TRUE(window->listNote()->isVisible());
        EXPECT_EQ(window->listNote()->text(),
                  QStringLiteral("The document lists more than %1 fonts; only the first %1 of its list were read.")
                      .arg(DocumentFonts::kMaxXmpItems));
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        // A picture of the window at both pixel ratios, for a look, when TYPARIUM_SHOTS_DIR is set.
        if (const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR"); !folder.isEmpty()) {
            for (int ratio : {1, 2}) {
                QPixmap pixmap(window->size() * ratio);
                pixmap.setDevicePixelRatio(ratio);
                window->render(&pixmap);
                pixmap.save(QString::fromLocal8Bit(folder) + QStringLiteral("/document-fonts-cut@%1x.png").arg(ratio));
            }
        }
        Prompt::setCurrent(nullptr);
    });
}

} // namespace documentcaps_test
