// The document fonts window offscreen: PDFs made by Qt, the documents and their fonts with
// their library state, activation from the check box, the report dialog.
#include "../documents/documenttestlibrary.h"
#include "documents/pdffonts.h"
#include "documents/widgets/documentfontswindow.h"
#include "inspect/infowindowmanager.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/quickpreviewwindow.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"
#include "widgetrenders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QListView>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace documentfontswindow_widgets_test {

namespace {

// Registers each font file with the application, asks for the first family name it provides and
// draws one line of text in it; only fonts that are drawn with end up in the PDF. A file that
// fails to load yields an empty family, so the expectation fails and the drawing falls back to
// another font. The path comes back unchanged, so the call can initialize the caller's variable.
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
        // A family name does not tell bold from regular, so the weight comes from the file name:
        // DejaVuSans-Bold.ttf is drawn bold, DejaVuSerif.ttf is not. Without it Qt could pick
        // another face of the family and embed that one.
        font.setBold(file.contains("Bold"));
        painter.setFont(font);
        painter.drawText(200, y, QStringLiteral("Quenby and Tessel"));
        y += 400;
    }
    // Ending the painter finishes the PDF on disk. Callers read the file as soon as this returns.
    painter.end();
    return path;
}

// Replaces any existing content. The local QFile closes on return, so the bytes are on disk before
// the next statement of the test. ASSERT_TRUE needs a function returning void, and on failure it
// leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The spy connects only here, so a scan that finished earlier would go unnoticed and the wait
// would run out. Call it right after starting the scan, with no event processing in between. It
// returns false after 30 seconds without the signal.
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
    // The keys are expected as bare PostScript names, without the subset prefix that embedded
    // fonts may carry in a PDF, and in alphabetical order, since the joined string is compared as
    // a whole.
    const DocumentFonts::ParseResult result = DocumentFonts::fontsInPdf(file.readAll());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.fonts.keys().join(u',').toStdString(), "DejaVuSans-Bold,DejaVuSerif");
}

TEST(DocumentFontsWindow, ListsFontsWithTheirStateActivatesAndReports)
{
    DocumentTestLibrary library;
    QTemporaryDir dir;
    // Three names in one comment block: the first on the keyword line, the others on %%+
    // continuation lines. Two are faces of the test library; Absent-Font is in none of the
    // imported files and stands for the missing case.
    writeFile(dir.filePath("Flyer.eps"),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentNeededFonts: TypariumTest-Regular\n"
              "%%+ TypariumSans-Bold\n%%+ Absent-Font\n");
    writeFile(dir.filePath("Poster.svg"), "<text x=\"0\" font-family=\"TypariumSans-Bold\"/>");

    DocumentFontsController controller;
    // The callback supplies the item under which the window puts a new set; the click on the
    // create button further down is checked against its subsets. Library and controller are
    // declared before the window and so outlive it.
    DocumentFontsWindow window(&controller, [&] { return SourceItemPtr(library.sets); });
    window.resize(560, 680);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The folder is passed, not its files, so the scan has to find both documents by itself. The
    // status panel must be showing as soon as this call returns, before the event loop has run.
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
    // The rows are sorted by name, not in file order: the EPS names Absent-Font last, yet it is
    // row 0, and TypariumTest-Regular, named first, is row 2. The row numbers used below depend on
    // this.
    EXPECT_EQ(fonts->model()->index(0, 0).data().toString(), "Absent-Font");
    EXPECT_TRUE(window.openButton()->isEnabled());
    EXPECT_TRUE(window.createSetButton()->isEnabled());

    // The renders are for people to look at: whether saving worked is not checked, and nothing
    // below reads them.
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
    // visualRect gives viewport coordinates, so the viewport is grabbed and not the whole table,
    // whose headers would shift every row. The loops below use these coordinates directly as
    // pixels.
    const QImage view = fonts->viewport()->grab().toImage();
    // Returns the lowest gray value in the rectangle, from 0 for black to 255 for white.
    // Antialiased edges are lighter than the text color, so the minimum comes closest to the color
    // the text was drawn in.
    auto darkest = [&](const QRect &rect) {
        int value = 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                value = std::min(value, qGray(view.pixel(x, y)));
        return value;
    };
    // The margin of 40 keeps small rendering differences from passing as gray: if the found row
    // reaches 0, the missing one must stay at 41 or above.
    EXPECT_GT(darkest(missingRect), darkest(foundRect) + 40);

    // Clicking the check box of TypariumTest-Regular activates it for every program.
    const QModelIndex status = fonts->model()->index(2, FoundFontsModel::StatusColumn);
    EXPECT_EQ(fonts->model()->index(2, 0).data().toString(), "TypariumTest-Regular");
    // Scrolling has to come before visualRect, whose result depends on the scroll position; a cell
    // out of view could not be clicked.
    fonts->scrollTo(status);
    QStyleOptionViewItem option;
    option.initFrom(fonts);
    option.rect = fonts->visualRect(status);
    // The style reserves room for a check box only when this feature is set. The rectangle it then
    // returns lies inside the cell, and the click must hit the box itself, not just the cell.
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = fonts->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                     &option, fonts);
    QTest::mouseClick(fonts->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(status.data(Qt::CheckStateRole), Qt::Checked);
    // The check state comes from the window's own model, so fcFaces is asked as well: a box that
    // changes without a real activation fails here.
    EXPECT_TRUE(fcFaces().contains("TypariumTest-Regular"));
    // And the keyboard turns it off again.
    fonts->setFocus();
    // Space acts on the current cell, so the status column has to be current, not just its row.
    // The index is the one taken before the click, which relies on the row staying in place
    // through the activation.
    fonts->setCurrentIndex(status);
    QTest::keyClick(fonts, Qt::Key_Space);
    EXPECT_EQ(status.data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));

    // Several documents: no Open, report and set stay.
    documents->selectAll();
    // Fonts are listed for a single selected document; with both selected the table is empty.
    EXPECT_EQ(fonts->model()->rowCount(), 0);
    EXPECT_FALSE(window.openButton()->isEnabled());
    EXPECT_TRUE(window.reportButton()->isEnabled());
    window.createSetButton()->click();
    EXPECT_EQ(library.sets->subSets().size(), 1);

    // The report of both, with library faces, saved where the user chose.
    UserDefaults::standardUserDefaults().setBool(true, "FontDetector_showLocalFontInfo");
    // The preference is set before this click because the new dialog starts from it. The click
    // returns while the dialog is still open, which lets the test find it as a child of the
    // window.
    window.reportButton()->click();
    auto *dialog = window.findChild<DocumentFontReportDialog *>();
    ASSERT_TRUE(dialog);
    const QString text = dialog->reportText();
    EXPECT_TRUE(text.contains(dir.filePath("Flyer.eps") + ":\n\tPostScript Name: Absent-Font\n"));
    EXPECT_TRUE(text.contains("\t\tFormat (detailed): "));
    // Clearing the box has two effects, both checked: the text is rebuilt at once without the
    // library details, and the choice is written back to the preference set above.
    dialog->findChild<QCheckBox *>()->setChecked(false);
    EXPECT_FALSE(dialog->reportText().contains("\t\tFormat (detailed): "));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("FontDetector_showLocalFontInfo"));
    ASSERT_TRUE(dialog->saveTo(dir.filePath("Report.txt")));
    QFile saved(dir.filePath("Report.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file must match the text as it stands now, without library details, encoded as UTF-8.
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
    // The header is valid, but the data stops inside the first object, with no cross-reference
    // table or trailer.
    writeFile(dir.filePath("Broken.pdf"), "%PDF-1.4\n1 0 obj <<");
    DocumentFontsController controller;
    DocumentFontsWindow window(&controller);
    window.infoForFilesInArray({dir.filePath("Broken.pdf")});
    // Nothing here calls show(): starting the scan opens the window. Checking that first gives the
    // last expectation its meaning, since the window must have closed in between.
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(waitForScan(controller));
    // The alert is recorded by the library's scripted prompt, so no dialog waits for an answer.
    // One alert covers the whole scan: a general sentence, then the file name with its reason.
    const QList<ScriptedPrompt::Asked> asked = library.prompt.askedAlerts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].message.startsWith("No fonts found in the selected document(s)."));
    EXPECT_TRUE(asked[0].message.contains("Broken.pdf: The PDF document cannot be read"));
    EXPECT_FALSE(window.isVisible());
}

namespace {

// A desktop entry of a program that opens the type.
Workspace::DesktopEntry entryFor(const QString &id, const QString &name, const QString &mime)
{
    Workspace::DesktopEntry entry;
    entry.id = id;
    entry.name = name;
    // The program path is the last part of the id in lower case: org.example.First becomes
    // /usr/bin/first.
    entry.executable = "/usr/bin/" + id.section('.', -1).toLower();
    entry.mimeTypes = {mime};
    return entry;
}

} // namespace

TEST(DocumentFontsWindow, OpensWithTheChosenProgramTheDefaultFirst)
{
    DocumentTestLibrary library;
    QTemporaryDir dir;
    writeFile(dir.filePath("Flyer.eps"),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentNeededFonts: TypariumTest-Regular\n");
    // The user's default for PostScript: the second viewer.
    QDir().mkpath(Paths::configHome());
    // The id under Added Associations is a decoy: only the Default Applications group may decide
    // the default. The entries below list First before Second, so Second can lead the menu only
    // because of this file.
    writeFile(Paths::configHome() + "/mimeapps.list",
              "[Added Associations]\napplication/postscript=org.example.Wrong;\n"
              "[Default Applications]\napplication/postscript=org.example.Second.desktop;\n");

    DocumentFontsController controller;
    DocumentFontsWindow window(&controller);
    window.setDesktopEntries({entryFor("org.example.First", "First Viewer", "application/postscript"),
                              entryFor("org.example.Second", "Second Viewer", "application/postscript"),
                              entryFor("com.velmora.Typarium", "Typarium", "application/postscript"),
                              entryFor("org.example.Text", "Editor", "text/plain")});
    QStringList launched;
    // Records the call in place of starting a program: the program first, then its arguments, in
    // one flat list. Returning true reports a successful start.
    window.setLauncher([&](const QString &program, const QStringList &arguments) {
        launched << program << arguments;
        return true;
    });
    window.infoForFilesInArray({dir.filePath("Flyer.eps")});
    ASSERT_TRUE(waitForScan(controller));

    // The font manager itself is never offered; programs of the parent type (plain text) are.
    QComboBox *programs = window.applicationSelector();
    QStringList titles;
    for (int i = 0; i < programs->count(); ++i)
        titles << programs->itemText(i);
    EXPECT_EQ(titles, QStringList({"Second Viewer", "First Viewer", "Editor"}));
    // Row 1 is First Viewer, not the default. Opening with it must leave the default as it was,
    // which the last comparison checks.
    programs->setCurrentIndex(1);
    window.openButton()->click();
    EXPECT_EQ(launched, QStringList({"/usr/bin/first", dir.filePath("Flyer.eps")}));
    EXPECT_EQ(DocumentApplications::defaultApplicationIds("application/postscript"),
              QStringList({"org.example.Second"}));
    saveRenders(window, "documentfonts-open-with");
}

TEST(DocumentApplications, TitlesCarryTheVersionOfTheProgramsMetadata)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("share");
    QDir().mkpath(data + "/applications/sub");
    QDir().mkpath(data + "/metainfo");
    QDir().mkpath(data + "/appdata");
    // Two releases, and the title must show the first one listed, 42.1, not 41.
    writeFile(data + "/metainfo/org.example.First.metainfo.xml",
              "<component><id>org.example.First</id><releases>"
              "<release version=\"42.1\" date=\"2024-01-01\"/><release version=\"41\"/>"
              "</releases></component>");
    // The older layout: another folder, another file suffix and application as the root element.
    writeFile(data + "/appdata/org.example.Old.appdata.xml",
              "<application><releases><release version=\"3.0\"/></releases></application>");
    // The XML breaks off inside a tag. Such a program stays in the list under its plain name, just
    // like the one with no metadata at all.
    writeFile(data + "/metainfo/org.example.Broken.metainfo.xml", "<component><releases><release");
    writeFile(dir.filePath("Flyer.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    QList<Workspace::DesktopEntry> entries;
    for (const char *id : {"org.example.First", "org.example.Old", "org.example.Broken", "org.example.None"}) {
        Workspace::DesktopEntry entry = entryFor(id, QString(id).section('.', -1) + " Viewer",
                                                 "application/postscript");
        // The entry sits in a subfolder of applications, so the metadata folders are two levels
        // above its directory's contents, beside applications and not beside sub.
        entry.path = data + "/applications/sub/" + id + ".desktop";
        entries << entry;
    }
    QStringList titles;
    for (const DocumentApplications::Application &application :
         DocumentApplications::applicationsForDocument(dir.filePath("Flyer.eps"), entries))
        titles << application.title;
    EXPECT_EQ(titles, QStringList({"First Viewer (42.1)", "Old Viewer (3.0)", "Broken Viewer",
                                   "None Viewer"}));
}

TEST(DocumentFontsWindow, OpensTheInformationWindowAndTheQuickPreviewFromTheLists)
{
    DocumentTestLibrary library;
    QTemporaryDir dir;
    writeFile(dir.filePath("Flyer.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n"
                                         "%%DocumentNeededFonts: Absent-Font\n%%+ TypariumTest-Regular\n");
    DocumentFontsController controller;
    DocumentFontsWindow window(&controller);
    window.infoForFilesInArray({dir.filePath("Flyer.eps")});
    ASSERT_TRUE(waitForScan(controller));
    ASSERT_EQ(controller.fonts()->rowCount(), 2);

    // The information window of the row's face, through the application's manager.
    struct Handle : InfoWindowHandle
    {
        FontList shown;
        void showFonts(const FontList &fonts, const QString &, int) override { shown = fonts; }
        void raiseWindow() override {}
        FontPtr currentFont() const override { return shown.value(0); }
        QRect windowFrame() const override { return {}; }
        void didDownloadServerFont(const FontContainerPtr &) override {}
    };
    Handle *handle = nullptr;
    QTemporaryDir prefsDir;
    UserDefaults prefs(prefsDir.filePath("prefs.plist"));
    {
        InfoWindowManager manager(prefs, [&](const QRect &, InfoWindowManager &) {
            auto made = std::make_unique<Handle>();
            // The manager receives ownership through the returned pointer. This raw pointer is for
            // looking only and must not be used after the block, when the manager is gone.
            handle = made.get();
            return made;
        });
        // The window reaches the manager through InfoWindowManager::shared(), so it has to be
        // registered first. The end of the block destroys it, after which shared() must be null
        // again.
        manager.makeShared();
        window.showInfoWindowForFontRow(0); // no face: nothing opens
        EXPECT_EQ(handle, nullptr);
        window.showInfoWindowForFontRow(1);
        ASSERT_TRUE(handle);
        ASSERT_EQ(handle->shown.size(), 1);
        EXPECT_EQ(handle->shown.first()->psName(), "TypariumTest-Regular");
    }
    EXPECT_EQ(InfoWindowManager::shared(), nullptr);
    window.showInfoWindowForFontRow(1); // no manager: a beep, no crash

    // Space in the documents list shows the selected documents in the quick preview.
    QuickPreviewController &preview = QuickPreviewController::shared();
    // The controller is shared by the whole process and Space toggles it, so it must start hidden;
    // otherwise the first key press would close it.
    preview.hide();
    QuickPreviewWindow previewWindow(preview); // a document is no font file: shown as such
    window.documentsView()->setFocus();
    QTest::keyClick(window.documentsView(), Qt::Key_Space);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.paths(), QStringList({dir.filePath("Flyer.eps")}));
    EXPECT_TRUE(previewWindow.isVisible());
    QTest::keyClick(window.documentsView(), Qt::Key_Space);
    EXPECT_FALSE(preview.isVisible());
}

TEST(DocumentFontReportDialog, PrintsOnThePrintableAreaWithoutMarginsOfItsOwn)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath("report.pdf"));
    // 72 points are one inch. Starting from wide margins shows that the preparation really reduces
    // them to the printer's minimum.
    printer.setPageMargins(QMarginsF(72, 72, 72, 72), QPageLayout::Point);
    QTextDocument document;
    document.setPlainText("Flyer.eps:\n\tPostScript Name: TypariumTest-Regular\n");
    DocumentFontReportDialog::prepareForPrinting(document, printer);
    EXPECT_EQ(printer.pageLayout().margins(), printer.pageLayout().minimumMargins());
    // A QTextDocument has a margin of its own by default, which would add to the printer's. With
    // it at zero and the page size equal to the printable rectangle in points, the text fills
    // exactly that area.
    EXPECT_EQ(document.documentMargin(), 0);
    EXPECT_EQ(document.pageSize(), printer.pageRect(QPrinter::Point).size());
    document.print(&printer);
    // Shows only that printing produced a file with content; the layout is covered by the
    // comparisons above.
    EXPECT_GT(QFileInfo(dir.filePath("report.pdf")).size(), 0);
}

} // namespace documentfontswindow_widgets_test
