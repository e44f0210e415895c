/*
 * Drives a real print window with synthetic clicks, keys and drops, then reads the outcome from
 * the page model, the component editors and the stored defaults. The usual path is to load rows
 * into the page, click a cell so that its editor opens, change something there and check the
 * component behind it. Each Fixture has its own preferences file, so no test sees the settings of
 * another. Some results arrive only on a later turn of the event loop; those checks wait with QTRY
 * macros, a signal spy or processEvents.
 */
#include "print/componentediting.h"
#include "print/widgets/componenteditors.h"
#include "print/widgets/pageconfigview.h"
#include "print/widgets/printwindow.h"

#include "library/font.h"
#include "additions/userdefaults.h"
#include "testenv.h"
#include "../print/printtestutil.h"
#include "../library/modeltestutil.h"
#include "widgetrenders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QComboBox>
#include <QFile>
#include <QUrl>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace printeditors_test {

using namespace PrintConfig;
using Position = PageConfigModel::Position;

namespace {

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Makes the window independent of the machine: no printers, no paper list, and a fixed default
// paper.
class NoPrinter : public PrinterProvider
{
public:
    QStringList printers() const override { return {}; }
    QString defaultPrinter() const override { return {}; }
    QList<PaperEntry> papers(const QString &) const override { return {}; }
    QString defaultPaperIdentifier() const override { return QStringLiteral("A4"); }
};

// The order of the members matters. dir comes first because defaults takes its path from it, and
// window comes last so that it is destroyed before the defaults it was given.
struct Fixture
{
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("prefs.plist"))};
    std::unique_ptr<PrintWindow> window;

    Fixture()
    {
        // One face is enough for the page to have something to lay out.
        window = std::make_unique<PrintWindow>(QList<PrintFacePtr>{PrintFace::fromFile(QString::fromLatin1(kDejaVu))},
                                               std::make_shared<NoPrinter>(), defaults);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    PageConfigView *view() const { return window->pageView(); }
    // A reference to the live model, so a call after an edit sees the new rows.
    const PageConfigModel &model() const { return window->pageView()->model(); }
    void load(const Configuration &configuration)
    {
        // Replaces all rows of the page, then has the window update its modules, since the tests
        // go on to use both the page and the editors.
        view()->loadConfiguration(configuration);
        window->updatePrintModules(false);
    }
    // Drops the mime data at the point as a drag from outside the page does.
    bool drop(QMimeData *mime, const QPointF &point)
    {
        // The enter event comes first because Qt delivers a drop only to a widget that accepted
        // the drag. The mime data stays the caller's; sendEvent is synchronous, so it need only
        // live through this call.
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &enter);
        // A refused enter ends the drag, as it would with a real mouse, and no drop is sent.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropEvent(point, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &dropEvent);
        return dropEvent.isAccepted();
    }
    void click(Position position)
    {
        // The frame is in the view's coordinates, which is also what mouseClick expects.
        QTest::mouseClick(view(), Qt::LeftButton, {}, model().frame(position).center().toPoint());
    }
};

} // namespace

// Covers both sides of a palette drop: a template that may be edited takes the component, is
// marked unsaved and stored, while the read-only font book refuses it.
TEST(PrintEditors, PaletteDropsChangeTheTemplateAndMarkItUnsaved)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    // The first start shows the first built-in template.
    EXPECT_EQ(f.window->templateBox()->currentIndex(), 2);
    EXPECT_GT(f.model().rowCount(), 2);

    f.load(rowsOfTypes({{Header}, {Information}, {Footer}}));
    // The drop point lies just inside the top of the header's widened frame. The new row still
    // goes below the header, which gives Header, Waterfall, Information, Footer.
    const QRectF header = f.model().widenedFrame({0, 0});
    // No drag object takes the mime data over here, so the test owns it and must delete it.
    std::unique_ptr<QMimeData> waterfall(f.window->palette(2)->mimeDataForItem(0));
    ASSERT_TRUE(f.drop(waterfall.get(), QPointF(header.center().x(), header.top() + 2)));
    EXPECT_EQ(f.model().rowCount(), 4);
    EXPECT_EQ(f.model().type({1, 0}), Waterfall);
    // A built-in template that is edited becomes the unsaved template; the change is kept.
    EXPECT_EQ(f.window->templateBox()->currentIndex(), 0);
    EXPECT_TRUE(f.window->hasUnsavedChanges());
    // The defaults already hold the four rows, without a save of the template.
    EXPECT_EQ(f.defaults.objectForKey(QStringLiteral("lastUsedPrintConfiguration")).toList().size(), 4);
    // The layout follows on the next turn of the event loop.
    QTRY_COMPARE(f.window->controller().configuration().size(), 4);

    // The font book takes no components.
    f.window->templateBox()->setCurrentText(PrintController::fontbookTitle());
    ASSERT_TRUE(f.window->isReadOnly());
    // A read-only page makes the palette offer nothing to drag.
    EXPECT_EQ(f.window->palette(2)->mimeDataForItem(0), nullptr);
    // Built by hand, because the palette no longer gives any: this checks that the page itself
    // refuses a drop too.
    std::unique_ptr<QMimeData> again(new QMimeData);
    again->setData(PrintDrag::kPaletteType, "3");
    EXPECT_FALSE(f.drop(again.get(), f.model().frame({0, 0}).center()));
    EXPECT_EQ(f.model().rowCount(), 2);
}

// Clicking a cell has to select it, title the editor box and show the editor that belongs to its
// type.
TEST(PrintEditors, SelectingACellOpensItsEditor)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    // Two cells in a row and a page break between rows check that the column and the row of a
    // click are both respected.
    f.load(rowsOfTypes({{Header}, {Information, Characters}, {PageBreak}, {Waterfall, CustomText}, {Footer}}));
    struct Case
    {
        Position at;
        QString title;
        QWidget *editor;
    };
    // Header and Footer share one editor, so only the box's title tells them apart. Having them
    // next to each other shows that the title changes even when the editor does not.
    const Case cases[] = {
        {{1, 0}, QStringLiteral("Information"), f.window->informationEditor()},
        {{1, 1}, QStringLiteral("Characters"), f.window->charactersEditor()},
        {{3, 0}, QStringLiteral("Waterfall"), f.window->waterfallEditor()},
        {{3, 1}, QStringLiteral("Custom Text"), f.window->customTextEditor()},
        {{4, 0}, QStringLiteral("Footer"), f.window->headerFooterEditor()},
        {{0, 0}, QStringLiteral("Header"), f.window->headerFooterEditor()},
    };
    for (const Case &c : cases) {
        f.click(c.at);
        EXPECT_EQ(f.window->editorBox()->title(), c.title);
        EXPECT_EQ(f.window->currentEditor(), c.editor);
        EXPECT_EQ(f.model().selected(), c.at);
        // Writes pictures only on request; no check depends on them.
        if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
            saveRenders(*f.window, QStringLiteral("h33_editor_%1").arg(c.title).remove(QLatin1Char(' ')));
    }
    // A page break has nothing to edit, so the whole box is hidden.
    f.click({2, 0});
    EXPECT_FALSE(f.window->editorBox()->isVisible());
    // The keyboard moves the selection too.
    f.view()->setFocus();
    QTest::keyClick(f.view(), Qt::Key_Down);
    // From the page break in row 2, Down goes to the first cell of the next row and opens its
    // editor as a click would.
    EXPECT_EQ(f.model().selected(), (Position{3, 0}));
    EXPECT_EQ(f.window->currentEditor(), f.window->waterfallEditor());
}

// Walks one catalog header through text, height, the enabled switch and the background image, then
// opens a second window to see what was kept.
TEST(PrintEditors, HeaderEditorCorrectsAndKeepsSoftEditsOfTheCatalog)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    f.window->templateBox()->setCurrentText(PrintController::fontbookTitle());
    HeaderFooterEditor *editor = f.window->headerFooterEditor();
    f.click({0, 0});
    // The editor holds the component of the page, so the edits below reach the catalog's header.
    ASSERT_EQ(editor->component(), f.model().component({0, 0}));

    // A soft edit (the band's text) of the catalog is kept for the catalog.
    editor->customTextField()->setFocus();
    // With everything selected, typing replaces the old text instead of adding to it.
    editor->customTextField()->selectAll();
    QTest::keyClicks(editor->customTextField(), QStringLiteral("Our Fonts"));
    const QVariantList stored = f.defaults.objectForKey(QStringLiteral("velmoraFontbookHeaderAndFooterConfig")).toList();
    // Two rows, the header and the footer. Each row is a list of components and each component a
    // map, hence the steps down to the value.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.first().toList().first().toMap().value(QStringLiteral("customTextValue")).toString(),
              QStringLiteral("Our Fonts"));

    // Height below 10 is stored as 10; switching the band off greys out the rest.
    editor->heightBox()->setFocus();
    editor->heightBox()->selectAll();
    QTest::keyClicks(editor->heightBox(), QStringLiteral("3"));
    // Leaving the field ends the input. While it is being typed, 3 could still be the start of a
    // larger number.
    QTest::keyClick(editor->heightBox(), Qt::Key_Tab);
    EXPECT_EQ(editor->heightBox()->value(), 10);
    EXPECT_EQ(intValue(*editor->component(), QStringLiteral("height")), 10);
    editor->enabledBox()->setChecked(false);
    EXPECT_FALSE(editor->customTextField()->isEnabled());
    EXPECT_FALSE(editor->heightBox()->isEnabled());
    EXPECT_FALSE(boolValue(*editor->component(), QStringLiteral("enabled")));
    editor->enabledBox()->setChecked(true);
    EXPECT_TRUE(editor->customTextField()->isEnabled());

    // An image file dropped on the editor becomes the background image; other files do not.
    editor->findChildren<QCheckBox *>().last()->setChecked(true);
    const QString image = f.dir.filePath(QStringLiteral("logo.png"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The file has to exist as a readable picture when it is dropped.
    ASSERT_TRUE(logo.save(image));
    const QString text = f.dir.filePath(QStringLiteral("notes.txt"));
    QFile(text).open(QIODevice::WriteOnly);
    for (const QString &path : {text, image}) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // The events go to the editor, so the centre of the path field is converted to the
        // editor's coordinates.
        const QPoint at = editor->imagePathField()->mapTo(editor, editor->imagePathField()->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &drop);
    }
    EXPECT_EQ(stringValue(*editor->component(), QStringLiteral("backgroundImageValue")), image);
    EXPECT_TRUE(boolValue(*editor->component(), QStringLiteral("showBackgroundImage")));

    // A restart shows the catalog with the edited band.
    f.window.reset();
    PrintWindow again({}, std::make_shared<NoPrinter>(), f.defaults);
    again.templateBox()->setCurrentText(PrintController::fontbookTitle());
    EXPECT_EQ(stringValue(*again.pageView()->model().component({0, 0}), QStringLiteral("customTextValue")),
              QStringLiteral("Our Fonts"));
}

// Follows the size list through adding, editing and removing, then the range list through
// searching, selecting and inverting.
TEST(PrintEditors, WaterfallAndCharactersEditors)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    Configuration configuration = rowsOfTypes({{Header}, {Waterfall, Characters}, {Footer}});
    Component waterfall = defaultComponent(Waterfall);
    // Deliberately unsorted, to show that loading leaves the order alone and the first change
    // sorts it.
    waterfall.insert(QStringLiteral("waterfallSizes"), QStringList{"12", "36", "24"});
    // A row is stored as one value, so changing one component means putting the whole row back,
    // with Characters beside it.
    configuration[1] = QVariant(Row{waterfall, defaultComponent(Characters)});
    f.load(configuration);

    f.click({1, 0});
    WaterfallEditor *sizes = f.window->waterfallEditor();
    EXPECT_EQ(stringList(*sizes->component(), QStringLiteral("waterfallSizes")), (QStringList{"12", "36", "24"}));
    sizes->addSize();
    // The new size is one more than the largest, 36 + 1 = 37, and the list is now in descending
    // order. The new size is therefore in row 0, which becomes the current row.
    EXPECT_EQ(stringList(*sizes->component(), QStringLiteral("waterfallSizes")), (QStringList{"37", "36", "24", "12"}));
    EXPECT_EQ(sizes->sizeList()->currentRow(), 0);
    QTest::keyClick(sizes->sizeList()->viewport(), Qt::Key_Escape);
    // The sign is dropped: -14 typed over the 12 in row 3 is stored as 14.
    EXPECT_TRUE(sizes->editSize(3, QStringLiteral("-14")));
    QCoreApplication::processEvents();
    EXPECT_EQ(stringList(*sizes->component(), QStringLiteral("waterfallSizes")), (QStringList{"37", "36", "24", "14"}));
    // Text that is no number is refused, and so is 36, which the list already has. Row 3 keeps its
    // 14 both times.
    EXPECT_FALSE(sizes->editSize(3, QStringLiteral("abc")));
    EXPECT_FALSE(sizes->editSize(3, QStringLiteral("36")));
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes->sizeList()->item(3)->text(), QStringLiteral("14"));
    // Four sizes less three leaves one. The last size cannot be removed, so the button is
    // disabled.
    for (int i = 0; i < 3; ++i) {
        sizes->sizeList()->setCurrentRow(0);
        sizes->removeSize();
    }
    sizes->sizeList()->setCurrentRow(0);
    EXPECT_FALSE(sizes->removeButton()->isEnabled());
    // Each keystroke of the text is stored.
    sizes->textField()->setFocus();
    QTest::keyClicks(sizes->textField(), QStringLiteral("!"));
    EXPECT_TRUE(stringValue(*sizes->component(), QStringLiteral("waterfallText")).endsWith(QLatin1Char('!')));

    // Selecting all while searching selects only the ranges shown.
    f.click({1, 1});
    CharactersEditor *characters = f.window->charactersEditor();
    characters->searchField()->setText(QStringLiteral("latin"));
    characters->selectAllShown();
    const QStringList ranges = stringList(*characters->component(), QStringLiteral("selectedUnicodeRanges"));
    // As many ranges as the filtered list shows, so a selection made while searching does not
    // reach hidden rows.
    ASSERT_EQ(ranges.size(), characters->rangeList()->count());
    // The stored ranges are already in the sorted order, not in the order of selection.
    EXPECT_EQ(ranges, ComponentEditing::sortedRanges(ranges));
    EXPECT_EQ(ranges.first(), QStringLiteral("{0, 127}"));
    for (const QString &range : ranges)
        EXPECT_TRUE(ComponentEditing::titleForRange(range).contains(QStringLiteral("Latin"))) << qPrintable(range);
    // With the search cleared, inverting covers the full list, and the Latin ranges selected
    // before are dropped.
    characters->searchField()->clear();
    characters->invertShown();
    EXPECT_FALSE(stringList(*characters->component(), QStringLiteral("selectedUnicodeRanges")).contains(QStringLiteral("{0, 127}")));
}

// Below the first row the information editor shows no choice for following pages, yet it must not
// lose the value the component already has.
TEST(PrintEditors, InformationEditorKeepsFollowingPagesOutsideTheFirstRow)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    Configuration configuration = rowsOfTypes({{Header}, {Waterfall}, {Information}, {Footer}});
    Component info = defaultComponent(Information);
    // Set beforehand, so that a loss of the value would show.
    info.insert(QStringLiteral("followingInfos"), QStringList{QStringLiteral("Name")});
    configuration[2] = QVariant(Row{info});
    f.load(configuration);
    f.click({2, 0});
    InformationEditor *editor = f.window->informationEditor();
    QTreeWidgetItem *name = editor->table()->topLevelItem(0);
    // An item without check state data has no check box in that column.
    EXPECT_FALSE(name->data(1, Qt::CheckStateRole).isValid());
    name->setCheckState(0, Qt::Checked);
    // Ticking column 0 changes "infos" alone; the hidden "followingInfos" stays as it was loaded.
    EXPECT_EQ(stringList(*editor->component(), QStringLiteral("infos")), QStringList{QStringLiteral("Name")});
    EXPECT_EQ(stringList(*editor->component(), QStringLiteral("followingInfos")), QStringList{QStringLiteral("Name")});

    // Dragging "Style" before "Name" saves the component in the new order once the row lands.
    editor->table()->topLevelItem(3)->setCheckState(0, Qt::Checked);
    const int style = int(editor->titleOrder().indexOf(QStringLiteral("Style")));
    QTreeWidget *table = editor->table();
    // Taking the row out and inserting it again gives the table the same two steps as a drag
    // inside it. In between the row is missing, so the component is saved only on a later turn.
    table->insertTopLevelItem(0, table->takeTopLevelItem(style));
    // The order follows the table's rows, not the order of ticking: Name was ticked first but now
    // comes second.
    QTRY_COMPARE(stringList(*editor->component(), QStringLiteral("infos")),
                 (QStringList{QStringLiteral("Style"), QStringLiteral("Name")}));
    EXPECT_EQ(editor->titleOrder().first(), QStringLiteral("Style"));
}

// Takes one template through its whole life: saved, edited, renamed, exported, deleted and
// imported. The actions return an error text, and an empty string means success.
TEST(PrintEditors, TemplateActions)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    // An empty title is refused, and below so is a title that is already taken.
    EXPECT_FALSE(f.window->saveTemplateAs(QString()).isEmpty());
    EXPECT_TRUE(f.window->saveTemplateAs(QStringLiteral("Mine")).isEmpty());
    EXPECT_EQ(f.window->selectedTemplateTitle(), QStringLiteral("Mine"));
    EXPECT_EQ(f.window->templateBox()->currentText(), QStringLiteral("Mine"));
    EXPECT_FALSE(f.window->saveTemplateAs(QStringLiteral("Mine")).isEmpty());

    // An edit of a user template marks it unsaved and keeps it selected; saving stores it.
    f.click({f.model().rowCount() - 2, 0});
    const int before = f.model().rowCount();
    f.view()->setFocus();
    QTest::keyClick(f.view(), Qt::Key_Delete);
    ASSERT_LT(f.model().rowCount(), before);
    EXPECT_TRUE(f.window->hasUnsavedChanges());
    EXPECT_EQ(f.window->templateBox()->currentText(), QStringLiteral("Mine"));
    EXPECT_TRUE(f.window->saveTemplate().isEmpty());
    EXPECT_FALSE(f.window->hasUnsavedChanges());
    // A second store on the same defaults reads what was really written, not what the window
    // remembers.
    TemplateStore store(f.defaults);
    EXPECT_EQ(store.configuration(QStringLiteral("Mine")).size(), f.model().rowCount());

    // Renamed while loaded, it stays loaded; deleted, the page keeps it as the unsaved one.
    EXPECT_TRUE(f.window->renameTemplate(QStringLiteral("Mine"), QStringLiteral("Ours")).isEmpty());
    EXPECT_EQ(f.window->selectedTemplateTitle(), QStringLiteral("Ours"));
    const QString file = f.dir.filePath(QStringLiteral("t.tpxprinttempl"));
    // Exported before it is deleted, so that the import at the end has something to bring back.
    EXPECT_TRUE(f.window->exportTemplates({QStringLiteral("Ours")}, file).isEmpty());
    const int rowsShown = f.model().rowCount();
    f.window->deleteTemplate(QStringLiteral("Ours"));
    EXPECT_TRUE(f.window->selectedTemplateTitle().isEmpty());
    EXPECT_EQ(f.window->templateBox()->currentIndex(), 0);
    EXPECT_EQ(f.model().rowCount(), rowsShown);
    // Opening the menu emits aboutToShow, the moment at which a menu can bring its actions up to
    // date. Hiding it again leaves no popup over the window.
    f.window->templateMenu()->popup(QPoint());
    f.window->templateMenu()->hide();
    EXPECT_FALSE(f.window->templateMenu()->actions().first()->isEnabled());

    EXPECT_TRUE(f.window->importTemplates(file, {QStringLiteral("Ours")}).isEmpty());
    // findText gives -1 for an absent title, so the imported template is in the box again.
    EXPECT_NE(f.window->templateBox()->findText(QStringLiteral("Ours")), -1);
}

// Draws the window at normal and doubled pixel density and probes one pixel of the selected cell.
TEST(PrintEditors, Renders)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    for (Position at : {Position{1, 0}, Position{0, 0}}) {
        f.click(at);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = render(*f.window, ratio);
            // The image is measured in device pixels: at ratio 2 it is twice as wide and high as
            // the window.
            EXPECT_EQ(image.size(), f.window->size() * ratio);
            // The selected cell is filled with the selection colour.
            const QPoint centre = f.view()->mapTo(f.window.get(), f.model().frame(at).topLeft().toPoint() + QPoint(8, 8));
            EXPECT_EQ(QColor(image.pixel(centre * ratio)), f.view()->palette().color(QPalette::Highlight));
        }
        if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
            saveRenders(*f.window, QStringLiteral("h33_print_%1").arg(at.row));
    }
}

// Return and Space on a palette item add it below the selected row, without a drag.
TEST(PrintEditors, PaletteItemsAreAddedFromTheKeyboard)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    f.load(rowsOfTypes({{Header}, {Information}, {Footer}}));
    f.click({1, 0});
    f.window->informationEditor()->findChild<QComboBox *>()->setCurrentIndex(0); // the smallest size
    // Read back from the model, so the test does not depend on which sizes the box offers.
    const qint64 chosen = intValue(*f.model().component({1, 0}), QStringLiteral("textSize"));
    PaletteView *left = f.window->palette(1);
    left->setFocus();
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_EQ(f.model().rowCount(), 4);
    EXPECT_EQ(f.model().type({2, 0}), Information);
    // A new component takes over the size chosen for the earlier one instead of starting with the
    // default.
    EXPECT_EQ(intValue(*f.model().component({2, 0}), QStringLiteral("textSize")), chosen);
    QTest::keyClick(left, Qt::Key_Down);
    QTest::keyClick(left, Qt::Key_Space);
    // The row just added was selected, so the next item goes below it into row 3 and the footer
    // moves on to row 4.
    EXPECT_EQ(f.model().type({3, 0}), Characters);
    EXPECT_EQ(f.window->currentEditor(), f.window->charactersEditor());
    EXPECT_EQ(f.model().type({4, 0}), Footer);
}

// Prints fonts from the library and checks that the window lists them in the order of
// PrintRun::sorted.
TEST(PrintEditors, PrintFontsPreparesLibraryFacesInTheirOrder)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    createdSharedLibrary();
    FontList fonts;
    for (const char *name : {"TypariumSans-Bold.otf", "TypariumPair.ttc"})
        if (const FontContainerPtr container = importFile(QString::fromStdString(TestPaths::fixture(name))))
            fonts += container->fonts();
    // One font from the first file and two from the collection.
    ASSERT_GE(fonts.size(), 3);
    Fixture f;
    ServerFontSeam localOnly;
    // Created before printFonts starts, so that it is listening when the signal comes.
    QSignalSpy finished(f.window->preparer(), &FacePreparer::finished);
    ASSERT_TRUE(f.window->printFonts(fonts, localOnly));
    ASSERT_TRUE(finished.wait(10000));
    QCoreApplication::processEvents();
    const FontList sorted = PrintRun::sorted(fonts);
    // The prepared faces replace the one the fixture started with; otherwise there would be one
    // more.
    ASSERT_EQ(f.window->controller().faces().size(), sorted.size());
    // "Preview all Fonts", a separator, then the faces in print order.
    ASSERT_EQ(f.window->fontBox()->count(), sorted.size() + 2);
    EXPECT_EQ(f.window->fontBox()->itemText(2), sorted.first()->fullName());
    // The preview fills in later, so the page count is polled.
    QTRY_VERIFY(f.window->preview()->pageCount() >= 1);
}

TEST(PrintEditors, SaveAsSheetProposesAFreeTitleAndKeepsAskingAfterAnError)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Fixture f;
    // Takes the title that would be proposed first, which forces the sheet to find a free one.
    ASSERT_TRUE(f.window->saveTemplateAs(QStringLiteral("New Print Template")).isEmpty());
    // Found by its place in the menu: an action inserted before it would have to move this index.
    QAction *saveAs = f.window->templateMenu()->actions().at(1);
    QString proposed;
    bool errorShown = false;
    // The sheet runs its own loop: it is answered from inside it.
    QTimer::singleShot(0, f.window.get(), [&] {
        auto *sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        auto *field = sheet->findChild<QLineEdit *>();
        proposed = field->text();
        if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
            saveRenders(*sheet, QStringLiteral("h33_saveas"));
        field->setText(QStringLiteral("New Print Template"));
        // Queued before the click below, because that click opens the error box and returns only
        // when the box is closed. The timer runs inside the box's own loop.
        QTimer::singleShot(0, sheet, [&, sheet, field] {
            // The error about the taken title; the sheet stays open behind it.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                errorShown = box->text().contains(QStringLiteral("already exists"));
                box->accept();
            }
            // Waits one more turn, so that the first click has finished with the closed box before
            // Save is pressed again. The pointers are captured by value because the variables
            // holding them may be gone by then.
            QTimer::singleShot(0, sheet, [sheet, field] {
                field->setText(QStringLiteral("Second"));
                sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
            });
        });
        sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    });
    // Returns only once the sheet is closed, so the results below are complete and the captured
    // references stayed valid.
    saveAs->trigger();
    EXPECT_EQ(proposed, QStringLiteral("New Print Template (1)"));
    EXPECT_TRUE(errorShown);
    EXPECT_EQ(f.window->selectedTemplateTitle(), QStringLiteral("Second"));
}

TEST(PrintEditors, CellLetGoOffThePageVanishesWithAFade)
{
    QWidget window;
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint end = window.mapToGlobal(QPoint(150, 120));
    // A QPointer, because the item deletes itself: it turns null at that moment and can then be
    // tested.
    QPointer<QWidget> item = showDisappearingItem(&window, Waterfall, end);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isVisible());
    // 64 by 64 and centred on the point: half the size, 32, is taken off both coordinates. They
    // are screen coordinates, as the item is a window of its own.
    EXPECT_EQ(item->geometry(), QRect(end - QPoint(32, 32), QSize(64, 64)));
    auto *fade = item->findChild<QPropertyAnimation *>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    // The fade changes the opacity of a window, so the item has to stay a top-level widget.
    EXPECT_EQ(fade->propertyName(), "windowOpacity");
    EXPECT_LE(fade->duration(), 400);
    // It is gone shortly after and leaves nothing behind.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.isNull(); }, 15000)); // bounded: a loaded machine is slow
}

} // namespace printeditors_test
