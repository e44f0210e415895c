// The scan over documents and folders, the models of the document fonts window over a real
// library, the set made of the found fonts and the report.
#include "library/tagnames.h"
#include "documenttestlibrary.h"
#include "documentbuilders.h"
#include "documents/documentfontreport.h"
#include "documents/documentfontscontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace documentfontswindow_test {

using namespace DocumentFonts;

namespace {

// ASSERT_TRUE leaves this helper alone, not the test that called it, so after a failed open the
// test goes on and fails again at the expectations that need the file.
void writeFile(const QString &path, const QByteArray &data)
{
    // QFile::open makes no folders, so the parents of a path such as Job/Letter.rtfd/TXT.rtf have
    // to be there first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Each name goes into a group of its own, closed by the ";" that ends a font name in RTF. The name
// A gives {\rtf1{\fonttbl{\f0\fcharset0 A;}}}.
QByteArray rtfWith(const QStringList &names)
{
    QByteArray table;
    for (const QString &name : names)
        table += "{\\f0\\fcharset0 " + name.toUtf8() + ";}";
    return "{\\rtf1{\\fonttbl" + table + "}}";
}

// Runs one scan to its end. False means either that the controller refused to start or that
// scanFinished carried false; a caller that must tell the two apart has to call the controller
// directly, as the cancel test does.
bool scan(DocumentFontsController &controller, const QStringList &paths)
{
    // The spy is connected before the scan starts, so that no signal can be missed between the two
    // calls.
    QSignalSpy finished(&controller, &DocumentFontsController::scanFinished);
    if (!controller.infoForFilesInArray(paths))
        return false;
    // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded here
    // and the function goes on.
    EXPECT_TRUE(finished.wait(30000));
    // QList::value gives a default for a missing element, so a scan that timed out comes back as
    // false instead of reading past the end of the spy.
    return finished.value(0).value(0).toBool();
}

// The names keep the order of the model's records, so comparing the list checks the sorting along
// with the contents.
QStringList documentNames(DocumentFontsController &controller)
{
    QStringList names;
    for (const DocumentRecord &record : controller.documents()->records())
        names << QFileInfo(record.path).fileName();
    return names;
}

// Finds no face for whatever name it is asked, which lets the scan tests run without a font
// library.
FaceLookup noFaces()
{
    return [](const QString &) { return FontList(); };
}

} // namespace

TEST(DocumentScan, WalksFoldersAndPackagesAndReplacesEarlierRecords)
{
    // Of the seven files, three should give records, two give errors, and two should not count at
    // all: the one in a hidden folder and the .txt, although both hold a good font table.
    QTemporaryDir dir;
    const QString root = dir.filePath("Job");
    writeFile(root + "/Letter.rtfd/TXT.rtf", rtfWith({"Quenby-Bold"}));
    writeFile(root + "/Drafts/Page 10.rtf", rtfWith({"Tessel-Italic"}));
    writeFile(root + "/Drafts/Page 9.rtf", rtfWith({"Marlow-Roman"}));
    writeFile(root + "/.hidden/Secret.rtf", rtfWith({"Hidden-Font"}));
    writeFile(root + "/Plain.rtf", "{\\rtf1 no table}");
    writeFile(root + "/Broken.pdf", "%PDF-1.4\n1 0 obj <<");
    writeFile(root + "/notes.txt", rtfWith({"Text-Font"}));

    DocumentFontsController controller(noFaces());
    // The model testers check the consistency of both models at each change, so a wrong insert or
    // remove signal during the scan fails the test even where the final rows are right.
    QAbstractItemModelTester documentsTester(controller.documents());
    QAbstractItemModelTester fontsTester(controller.fonts());
    QSignalSpy files(&controller, &DocumentFontsController::fileStarted);
    ASSERT_TRUE(scan(controller, {root}));
    // Sorted by file name, numbers by value; the package once, through its text.
    EXPECT_EQ(documentNames(controller), (QStringList{"Letter.rtfd", "Page 9.rtf", "Page 10.rtf"}));
    // The five are Letter.rtfd, Page 9, Page 10, Plain and Broken. The file inside the package is
    // not counted beside the package.
    EXPECT_EQ(files.size(), 5); // every accepted document, packages as one
    // Each document without fonts says why.
    QStringList errors = controller.scanErrors();
    // Sorted here so that the test does not depend on the order in which the documents failed.
    errors.sort();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.first().startsWith("Broken.pdf: The PDF document cannot be read"));
    EXPECT_EQ(errors.last(), QStringLiteral("Plain.rtf: The document names no fonts."));
    // The last record found is the selected one.
    ASSERT_TRUE(controller.currentDocument());
    // One row holds whichever record is current, since every document in this folder that has
    // fonts names exactly one.
    EXPECT_EQ(controller.fonts()->rowCount(), 1);

    // Scanning again leaves one record per document; one that has lost its fonts goes.
    writeFile(root + "/Drafts/Page 9.rtf", "{\\rtf1}");
    // Page 9 now names no font and loses its record, Letter is read again without being doubled,
    // and Page 10, not among the paths, keeps the record of the first scan.
    ASSERT_TRUE(scan(controller, {root + "/Drafts/Page 9.rtf", root + "/Letter.rtfd"}));
    EXPECT_EQ(documentNames(controller), (QStringList{"Letter.rtfd", "Page 10.rtf"}));

    // Closing forgets everything; a scan without fonts says so.
    controller.clear();
    EXPECT_EQ(controller.documents()->rowCount(), 0);
    EXPECT_FALSE(scan(controller, {root + "/Plain.rtf"}));
}

TEST(DocumentScan, CancelKeepsWhatWasFoundAndRefusesASecondScan)
{
    // Enough documents that the scan is still going when the first one has been shown, on a
    // busy machine too.
    constexpr int kDocuments = 2000;
    QTemporaryDir dir;
    for (int i = 0; i < kDocuments; ++i)
        writeFile(dir.filePath(QStringLiteral("Doc %1.rtf").arg(i)), rtfWith({"Quenby-Bold"}));
    DocumentFontsController controller(noFaces());
    QSignalSpy finished(&controller, &DocumentFontsController::scanFinished);
    QSignalSpy added(&controller, &DocumentFontsController::documentAdded);
    ASSERT_TRUE(controller.infoForFilesInArray({dir.path()}));
    // The first scan is still going here, as its end has not been awaited, so a second one with
    // the same folder has to be refused.
    EXPECT_FALSE(controller.infoForFilesInArray({dir.path()}));
    ASSERT_TRUE(added.wait(30000));
    controller.cancelLoading();
    // The end may have been handed over with the first documents already.
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(30000));
    // Cancelling keeps the records already shown, hence at least one, and must stop before the
    // end, hence fewer than 2000.
    EXPECT_GE(controller.documents()->rowCount(), 1);
    EXPECT_LT(controller.documents()->rowCount(), kDocuments);
}

TEST(FoundFontsModel, ChoicesHoldForEveryRowOfALongList)
{
    // Three faces for every name.
    DocumentTestLibrary library;
    // Two names are joined to get three faces, which makes 2 the last index that can be chosen and
    // 3 the first that cannot.
    const FontList three = FontController::sharedController().fontsWithPsName("TypariumSans-Bold")
                           + FontController::sharedController().fontsWithPsName("TypariumTest-Regular");
    ASSERT_EQ(three.size(), 3);
    FoundFontsModel model([&](const QString &name) {
        return name.startsWith(u"Missing") ? FontList() : three;
    });
    QAbstractItemModelTester tester(&model);
    DocumentRecord record;
    // Padding to four digits makes the names Name0000 to Name1499, so that a name's number is its
    // row.
    for (int i = 0; i < 1500; ++i)
        record.fonts << QStringLiteral("Name%1").arg(i, 4, 10, QLatin1Char('0'));
    // The missing name is expected at row 1500, the last, though M sorts before N: the rows follow
    // the order of the record.
    record.fonts << QStringLiteral("Missing-Font");
    model.setDocument(&record);
    ASSERT_EQ(model.rowCount(), 1501);

    // The rows are the two ends of the list of known names and both sides of row 1000, so that a
    // choice kept for just a first part of the list would show.
    for (const int row : {0, 999, 1000, 1499}) {
        SCOPED_TRACE(row);
        const QModelIndex font = model.index(row, FoundFontsModel::FontColumn);
        EXPECT_TRUE(model.flags(font) & Qt::ItemIsEditable);
        EXPECT_EQ(model.data(font, FoundFontsModel::FaceTitlesRole).toStringList().size(), 3);
        ASSERT_TRUE(model.setData(font, 2, FoundFontsModel::ChosenFaceRole));
        EXPECT_EQ(model.chosenFace(row), three[2]);
    }
    // Row 1 was not touched and still has the first face, so a choice made in one row does not
    // spread to its neighbours.
    EXPECT_EQ(model.chosenFace(1), three[0]);
    // Index 3 is one past the last of the three faces and has to be refused rather than stored.
    EXPECT_FALSE(model.setData(model.index(5, FoundFontsModel::FontColumn), 3,
                               FoundFontsModel::ChosenFaceRole));

    // A name without faces is gray, with no check box and no face.
    const int missing = 1500;
    EXPECT_EQ(model.data(model.index(missing, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_FALSE(model.data(model.index(missing, FoundFontsModel::StatusColumn), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.flags(model.index(missing, FoundFontsModel::StatusColumn)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.chosenFace(missing), nullptr);

    // A new document starts every choice anew.
    model.setDocument(&record);
    EXPECT_EQ(model.chosenFace(1499), three[0]);
}

TEST(DocumentFontsWindowLogic, ActivatesFoundFontsAndCollectsThemIntoASet)
{
    DocumentTestLibrary library;
    QTemporaryDir dir;
    const QString first = dir.filePath("Flyer.eps");
    const QString second = dir.filePath("Poster.svg");
    // The EPS asks for one font that the test library has and one that it lacks; the second stands
    // on a continuation line.
    writeFile(first, "%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentNeededFonts: TypariumTest-Regular\n"
                     "%%+ Absent-Font\n");
    writeFile(second, "<text x=\"0\" font-family=\"TypariumSans-Bold\"/>");

    // Built without a lookup of its own, unlike in the scan tests, so the names are matched with
    // the faces of the test library.
    DocumentFontsController controller;
    ASSERT_TRUE(scan(controller, {first, second}));
    // A scan leaves the last record found selected, so the first one, Flyer.eps, has to be
    // selected before its fonts are looked at.
    controller.setSelectedDocuments({0});
    FoundFontsModel &fonts = *controller.fonts();
    ASSERT_EQ(fonts.rowCount(), 2);
    // The names arrive sorted, so Absent-Font has row 0 although the document names it second, and
    // the font with a face has row 1.
    EXPECT_EQ(fonts.name(0), "Absent-Font");
    EXPECT_TRUE(fonts.faces(0).isEmpty());
    const QModelIndex status = fonts.index(1, FoundFontsModel::StatusColumn);
    EXPECT_EQ(fonts.data(status, Qt::CheckStateRole), Qt::Unchecked);
    // Checked beforehand, so that the face seen in fontconfig below can have come there through
    // the check box alone.
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));

    // The check box activates the face; other programs see it through fontconfig.
    ASSERT_TRUE(fonts.setData(status, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(fonts.data(status, Qt::CheckStateRole), Qt::Checked);
    EXPECT_TRUE(fcFaces().contains("TypariumTest-Regular"));
    ASSERT_TRUE(fonts.setData(status, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));

    // One document names the set after itself; several make an "Untitled Set".
    const auto one = controller.createSet(library.sets);
    ASSERT_TRUE(one.set);
    EXPECT_EQ(one.set->title(), "Flyer.eps");
    // The document names two fonts, but Absent-Font has no face and adds nothing to the set.
    EXPECT_EQ(one.set->containers().size(), 1);
    controller.setSelectedDocuments({0, 1});
    // With two documents selected the font table is empty, while createSet still works from the
    // whole selection.
    EXPECT_EQ(fonts.rowCount(), 0);
    const auto both = controller.createSet(library.sets);
    ASSERT_TRUE(both.set);
    EXPECT_EQ(both.set->title(), "Untitled Set");
    // One container comes from the font of the EPS and two from TypariumSans-Bold, which the
    // library holds in two forms.
    EXPECT_EQ(both.set->containers().size(), 3);
    EXPECT_TRUE(both.serverFontNames.isEmpty());
}

TEST(DocumentFontReport, GroupsFormatsFiltersAndSaves)
{
    DocumentTestLibrary library;
    // Three kinds of details for one font name: complete, the same with another version, and the
    // bare name. Grouping and the format filter below depend on these differences.
    const FontInfo cff{{kPostScriptName, "TypariumSans-Bold"}, {kFormatName, "OpenTypeCFF"},
                       {kVersion, "1.0"}};
    FontInfo older = cff;
    older[kVersion] = "0.9";
    const FontInfo plain{{kPostScriptName, "TypariumSans-Bold"}};
    const QList<DocumentRecord> documents = {
        {"/jobs/Brochure.indd", {"TypariumSans-Bold"}, {{"TypariumSans-Bold", cff}}, {}},
        {"/jobs/Catalog.indd", {"TypariumSans-Bold"}, {{"TypariumSans-Bold", cff}}, {}},
        {"/jobs/Old.indd", {"TypariumSans-Bold"}, {{"TypariumSans-Bold", older}}, {}},
        {"/jobs/Print.pdf", {"TypariumSans-Bold"}, {{"TypariumSans-Bold", plain}}, {}},
    };
    const FaceLookup lookup = libraryFaceLookup();
    // The counts of one and two faces further down rest on the library having exactly two for this
    // name.
    ASSERT_EQ(lookup("TypariumSans-Bold").size(), 2);

    // By font: equal details are one group, another version another.
    DocumentReportOptions options;
    options.groupByFont = true;
    const QString byFont = DocumentFontReport::build(documents, options, lookup);
    EXPECT_TRUE(byFont.contains("/jobs/Brochure.indd\n/jobs/Catalog.indd\n\tPostScript Name: "
                                "TypariumSans-Bold\n\tFormat: OpenTypeCFF\n\tVersion: 1.0\n"));
    EXPECT_TRUE(byFont.contains("/jobs/Old.indd\n\tPostScript Name"));
    EXPECT_TRUE(byFont.endsWith("Generated with Typarium\n" + DocumentFontReport::kGeneratorURL));

    // With library faces filtered by the recorded format: the InDesign document's
    // OpenType CFF font is the .otf alone; the PDF lists both forms.
    options = {};
    // Assigning {} first puts groupByFont back to its default, so this report is ordered by
    // document.
    options.showLocalFontInfo = options.onlyMatchingFormat = true;
    const QString byDocument = DocumentFontReport::build({documents[0], documents[3]}, options, lookup);
    const QString pdfPart = byDocument.mid(byDocument.indexOf("/jobs/Print.pdf:"));
    // The report is cut in two at the heading of the PDF, so that each count below covers the
    // faces of one document.
    const QString inddPart = byDocument.left(byDocument.indexOf("/jobs/Print.pdf:"));
    EXPECT_EQ(inddPart.count("\t\tFormat (detailed): "), 1);
    EXPECT_EQ(pdfPart.count("\t\tFormat (detailed): "), 2);
    EXPECT_FALSE(byDocument.contains("Copyright: ")); // basic information

    // Full information names the face's classification.
    const QStringList kindNames{"Display", "Elegant", "Serif"};
    // The lookup is shared by the whole program and refers to the local kindNames, so it has to be
    // taken out again before this test ends. Number 7 gives a name for each kind; other numbers
    // give none.
    TagNames::setLookup([&](int kind, int number) {
        return number == 7 ? kindNames.value(kind) : QString();
    });
    // Every face of the name is tagged, so it does not matter which of them the report lists.
    for (const FontPtr &face : lookup("TypariumSans-Bold"))
        for (int kind : {Font::TagUsages, Font::TagThemes, Font::TagCategories})
            face->setIsTagged(kind, true, 7, nullptr);
    options.fullInformation = true;
    const QString full = DocumentFontReport::build({documents[0]}, options, lookup);
    const FontPtr tagged = lookup("TypariumSans-Bold").first();
    ASSERT_FALSE(tagged->taggingUsagesAsString().isEmpty());
    EXPECT_TRUE(full.contains("Usages: " + tagged->taggingUsagesAsString()));
    EXPECT_TRUE(full.contains("Themes: " + tagged->taggingThemesAsString()));
    EXPECT_TRUE(full.contains("Categories: " + tagged->taggingCategoriesAsString()));
    // Taken out as soon as the full report has been checked, while the list it refers to still
    // exists.
    TagNames::setLookup({});
    options.fullInformation = false;

    // The property list reads back.
    options.propertyList = true;
    options.groupByFont = true;
    const QVariantMap plist = UserDefaults::propertyListFromData(
        DocumentFontReport::build(documents, options, lookup).toUtf8()).toMap();
    EXPECT_EQ(plist.value("generator"), "Typarium");
    const QVariantList groups = plist.value("fonts").toList();
    // The three groups are version 1.0 with two documents, version 0.9, and the entry of the PDF
    // without a version.
    ASSERT_EQ(groups.size(), 3);
    for (const QVariant &group : groups) {
        const QVariantMap record = group.toMap();
        EXPECT_EQ(record.value("psName"), "TypariumSans-Bold");
        if (record.value("version") == "1.0") {
            EXPECT_EQ(record.value("documents").toStringList(),
                      (QStringList{"/jobs/Brochure.indd", "/jobs/Catalog.indd"}));
            // One face and not two, because onlyMatchingFormat is still set from above and the
            // group records OpenTypeCFF.
            EXPECT_EQ(record.value("fontsInTyparium").toList().size(), 1);
        }
    }

    // Names and saving: a failed save says so.
    EXPECT_EQ(DocumentFontReport::suggestedName({documents[0]}), "Brochure.indd Font Report");
    EXPECT_EQ(DocumentFontReport::suggestedName(documents), "Document Font Report");
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(DocumentFontReport::save(dir.filePath("Report.txt"), byFont, &error));
    QFile saved(dir.filePath("Report.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), byFont);
    // The folder "missing" does not exist and save does not make it, which gives a failure without
    // touching permissions.
    EXPECT_FALSE(DocumentFontReport::save(dir.filePath("missing/Report.txt"), byFont, &error));
    EXPECT_TRUE(error.contains("could not be saved"));
}

} // namespace documentfontswindow_test
