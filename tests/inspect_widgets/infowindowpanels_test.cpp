// The information window's font actions and the characters tab's panel on a real library:
// activation seen by fontconfig, the temporary set, languages, the collection list with its
// stored choices, and the selected character's fields.
#include "../activation/fontconfigview.h"
#include "../activation/importtestsupport.h"
#include "../inspect/inspectsupport.h"
#include "rendersupport.h"
#include "inspect/infowindowstate.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/previewtextchoice.h"
#include "inspect/widgets/previewtextdialog.h"
#include "inspect/widgets/textpreviewview.h"
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include "additions/notificationcenter.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/fontlanguagecontroller.h"
#include "additions/userdefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace infowindowpanels_test {

using namespace InspectTest;

namespace {

// Each test gets a fresh library holding two faces: test, imported from a copy in folder, and
// sans, the installed DejaVu Sans. Windows are made through manager, and what they store goes to a
// preferences file in dir, so a test can read a setting back directly or open a second window on
// the same prefs.
class InfoWindowPanelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
        // The face is imported from this copy, so the library's paths lead into folder and not
        // into the fixture directory.
        ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"),
                                folder.filePath("TypariumTest-Regular.ttf")));
        // This has to be set before the import below: the first test expects the face to start
        // inactive and absent from fontconfig.
        UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("activateWhileImporting"));
        FontController::ImportArguments args;
        args.folders = {folder.path()};
        // The loop that follows reads allFonts() straight away, so SetUp counts on the import
        // being finished when this call returns.
        FontController::sharedController()._importFontsInThreadWithArgs(args);
        // The import call hands no font back here, so the face is looked up by its psName. If it
        // isn't found, test stays null and the assertion ends the setup.
        for (const FontPtr &font : FontController::sharedController().allFonts())
            if (font->psName() == QLatin1String("TypariumTest-Regular"))
                test = font;
        ASSERT_TRUE(test);
        sans = importFile(QString::fromStdString(kDejaVuSans))->fonts().first();
        prefs = std::make_unique<UserDefaults>(dir.filePath("prefs.plist"));
        InfoWindow::Services services;
        // The service only records the containers it is given, in order and with repeats, so a
        // test can compare the whole list. The lambda captures the fixture, which outlives
        // manager.
        services.addToTemporarySet = [this](const FontContainerList &containers) {
            temporary += containers;
        };
        manager = std::make_unique<InfoWindowManager>(*prefs, InfoWindow::factory(*prefs, services));
    }
    // The coalescer is shared by the whole process and isn't a member. TearDown runs before the
    // members are destroyed, so flushing here happens while prefs and the fonts still exist.
    void TearDown() override { UserEditCoalescer::shared().flush(); }
    // Asks the manager for a window on one font and returns the first window in its list, at a
    // fixed size so that renders compare. The cast holds because the manager's factory is
    // InfoWindow's. The list must not be empty afterwards: value(0) would then be null and the
    // resize would crash.
    InfoWindow *open(const FontPtr &font, const char *tab)
    {
        manager->getInfosForFonts({font}, tab, true, 0);
        auto *info = static_cast<InfoWindow *>(manager->windows().value(0));
        info->resize(980, 640);
        info->selectTab(tab);
        return info;
    }

    // Members are destroyed from the bottom up, so manager goes first, then the prefs it was built
    // on, then the font pointers, the temporary directories, and library last. Moving a
    // declaration changes that order.
    ImportTestLibrary library;
    // QTemporaryDir replaces the X's with a unique suffix and deletes the directory with the
    // fixture.
    QTemporaryDir folder{QDir::homePath() + QStringLiteral("/import-XXXXXX")};
    QTemporaryDir dir;
    FontPtr test, sans;
    FontContainerList temporary;
    std::unique_ptr<UserDefaults> prefs;
    std::unique_ptr<InfoWindowManager> manager;
};

// One window is used throughout, first on test and then on sans, so the checks also cover a window
// whose font is exchanged.
TEST_F(InfoWindowPanelsTest, StatusBoxTemporarySetAndLanguagesFollowTheFace)
{
    InfoWindow *info = open(test, "summary");
    QCheckBox *status = info->statusCheckbox();
    EXPECT_FALSE(status->isChecked());
    EXPECT_TRUE(status->isEnabled());
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));

    // The box activates the face; other programs see it through fontconfig.
    QTest::mouseClick(status, Qt::LeftButton);
    // No events are processed between the click and these checks, so activation has to be
    // complete, fontconfig included, by the time the click handler returns.
    EXPECT_TRUE(test->isActive());
    EXPECT_TRUE(status->isChecked());
    EXPECT_TRUE(fcFaces().contains("TypariumTest-Regular"));
    // The second click runs the opposite path and also leaves the face inactive for the rest of
    // the test.
    QTest::mouseClick(status, Qt::LeftButton);
    EXPECT_FALSE(test->isActive());
    EXPECT_FALSE(status->isChecked());
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));

    EXPECT_TRUE(info->revealButton()->isEnabled());
    QTest::mouseClick(info->temporarySetButton(), Qt::LeftButton);
    // Comparing the whole list shows that one click passes on the container, not the face, and
    // does so once.
    EXPECT_EQ(temporary, FontContainerList{test->container()});

    // The languages are the face's, named and sorted, each with the characters it needs.
    // Languages are found after the import; three named ones stand in.
    const FontLanguageController &languages = FontLanguageController::sharedController();
    QSet<int> ids;
    // Which ids have names isn't assumed; the loop takes the first three it finds below 5000, and
    // the assertion after it stops the test if there are fewer.
    for (int id = 0; id < 5000 && ids.size() < 3; ++id)
        if (!languages.nameForLanguageId(id).isEmpty())
            ids.insert(id);
    ASSERT_EQ(ids.size(), 3);
    ids.insert(99999); // unnamed: left out
    sans->_setSupportedLanguageIds(ids, 0, 0, nullptr);
    // The code below keeps using info, so with false as the third argument the window that is
    // already open has to change to sans.
    manager->getInfosForFonts({sans}, "summary", false, 0);
    const QStringList expected = InfoWindowState::languageNamesForFont(*sans);
    // The expected names come from the window's own helper, so this count is the independent
    // check: four ids went in, the unnamed one is dropped, three remain.
    EXPECT_EQ(expected.size(), 3);
    // The tooltip check further down dereferences item(0), which is null for an empty list.
    ASSERT_FALSE(expected.isEmpty());
    QStringList shown;
    for (int i = 0; i < info->languagesList()->count(); ++i)
        shown << info->languagesList()->item(i)->text();
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(info->languagesList()->item(0)->toolTip().isEmpty());
    EXPECT_FALSE(info->summaryPanel()->itemWithTitle("Contained In") == nullptr);
    info->show();
    QCoreApplication::processEvents();
    saveRenders(*info, "infowindow-summary-panel");
}

// Fonts are removed from the library by hand and the notification is posted by hand, so the
// window's reaction to it can be checked one step at a time.
TEST_F(InfoWindowPanelsTest, FontsLeavingTheLibraryLeaveTheListAndTheLastClosesTheWindow)
{
    manager->getInfosForFonts({sans, test}, "summary", true, 1);
    auto *info = static_cast<InfoWindow *>(manager->windows().value(0));
    ASSERT_EQ(info->fontPopUp()->count(), 2);
    FontController &library = FontController::sharedController();
    library._removeContainersAndFontsFromGlobalVarialbes({sans->container()});
    NotificationCenter::defaultCenter().postNotification("NumberOfLoadedFontsChanged");
    // The pop-up is read straight after the notification, without running events, so the list must
    // be rebuilt while it is being delivered.
    ASSERT_EQ(info->fontPopUp()->count(), 1);
    EXPECT_EQ(info->currentFont(), test);
    library._removeContainersAndFontsFromGlobalVarialbes({test->container()});
    NotificationCenter::defaultCenter().postNotification("NumberOfLoadedFontsChanged");
    // Here pending events run first, so closing the window may be finished later than the
    // notification.
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager->windows().isEmpty());
}

// The steps build on one another: the hidden collection, the hidden empty ones and the slider
// value set along the way are what the second window must show at the end.
TEST_F(InfoWindowPanelsTest, CharactersPanelListsHidesAndDescribesCharacters)
{
    InfoWindow *info = open(sans, "characters");
    const CharacterMapModel &map = info->characterMap();
    // Finds the cell of a character by scanning the map as it is at the moment of the call, so the
    // same lambda serves before and after a change. Blank filler cells are skipped, since their
    // character value means nothing. The result is -1 when the character isn't in the map.
    const auto cellOf = [&map](uint32_t character) {
        for (int i = 0; i < map.cellCount(); ++i)
            if (!map.cellAt(i).isEmpty && map.cellAt(i).character == character)
                return i;
        return -1;
    };

    // The fields of a selected letter and of an accented one.
    struct Case { uint32_t c; const char *code, *unicode, *html, *collection; };
    // 'A' is 0x41, or 65, and needs no entity, so its HTML is the letter itself. 0xE9 is 14 * 16 +
    // 9 = 233, lies past Basic Latin's 127, and has a named entity.
    for (const Case &c : {Case{'A', "65", "U+0041", "A", "Basic Latin"},
                          Case{0xE9, "233", "U+00E9", "&eacute;", "Latin-1 Supplement"}}) {
        const int cell = cellOf(c.c);
        ASSERT_GE(cell, 0) << c.code;
        // The window hands out its map as const. Selecting on the model itself avoids having to
        // compute a click position, and the fields must follow the model's selection.
        const_cast<CharacterMapModel &>(map).selectCell(cell);
        EXPECT_EQ(info->characterCodeField()->text(), c.code);
        EXPECT_EQ(info->characterUnicodeField()->text(), c.unicode);
        EXPECT_EQ(info->characterHtmlField()->text(), c.html);
        EXPECT_EQ(info->characterCollectionField()->text(), c.collection);
        EXPECT_FALSE(info->characterNameField()->text().isEmpty());
        // toInt() gives 0 for text that isn't a number, so this fails for glyph 0 as well as for
        // an empty field.
        EXPECT_NE(info->characterGlyphField()->text().toInt(), 0);
    }
    saveRenders(*info, "infowindow-characters-info");

    // Hiding Basic Latin from the list takes its characters out of the map and is stored.
    info->characterPanelTabs()->setCurrentIndex(1);
    // The search narrows the list to one entry, which makes item(0) below certain to be Basic
    // Latin.
    info->collectionSearch()->setText("basic latin");
    ASSERT_EQ(info->collectionList()->count(), 1);
    const int cellsBefore = map.cellCount();
    info->collectionList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(cellOf('A'), -1);
    EXPECT_LT(map.cellCount(), cellsBefore);
    // Basic Latin is U+0000 to U+007F, so the stored pair ends in 127 and not in the count, 128.
    EXPECT_TRUE(prefs->objectForKey("infoWindowHiddenUnicodeRanges").toStringList().contains("{0, 127}"));
    info->showAllCollections();
    EXPECT_GE(cellOf('A'), 0);
    // The search text is still set here, so one collection is listed. Clearing the search before
    // this call would hide the others too and break the check for U+00E9.
    info->hideAllCollections();
    info->collectionSearch()->clear();
    EXPECT_GE(cellOf(0xE9), 0); // only the listed collection was hidden
    EXPECT_EQ(cellOf('A'), -1);

    // Hiding empty collections shortens the list; missing characters fill the map out.
    const int listed = info->collectionList()->count();
    info->hideEmptyCollections()->setChecked(true);
    EXPECT_LT(info->collectionList()->count(), listed);
    EXPECT_TRUE(prefs->boolForKey("infoHidesEmptyCollections"));
    const int withoutMissing = map.cellCount();
    info->showMissingCharacters()->setChecked(true);
    EXPECT_GT(map.cellCount(), withoutMissing);
    // Switched off again so that the render below shows the map without missing characters.
    info->showMissingCharacters()->setChecked(false);

    // Cells per row follow the slider and are stored.
    info->cellsPerRowSlider()->setValue(2);
    // The slider's position and the number of cells are different values: position 2 gives 8 cells
    // per row, and the preference keeps the 2.
    EXPECT_EQ(map.cellsPerRow(), 8);
    EXPECT_EQ(prefs->integerForKey("infoCellsPerRow"), 2);
    saveRenders(*info, "infowindow-characters-collections");

    // A new window starts with the stored choices.
    info->close();
    // open() takes the manager's first window, so the closed one must have left the list before it
    // is called.
    QCoreApplication::processEvents();
    InfoWindow *again = open(sans, "characters");
    EXPECT_EQ(again->characterMap().cellsPerRow(), 8);
    EXPECT_TRUE(again->hideEmptyCollections()->isChecked());
    // The first collection is Basic Latin, the one hidden above, so its state was read back from
    // the stored ranges.
    EXPECT_FALSE(again->collections().all().first().visible);
}

} // namespace

namespace {

// The kerning tab shows the chosen pair's characters, its value in font units and per 1000,
// the units per em, and keeps the filter and the pair size.
TEST_F(InfoWindowPanelsTest, KerningTabShowsThePairDetailsAndKeepsItsSettings)
{
    // The settings are entered as a user would, with keys, and then read back through a second
    // manager on the same prefs.
    InfoWindow *info = open(sans, "kerning");
    info->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
    QTest::keyClicks(info->kerningFilter(), QStringLiteral("Ta"));
    EXPECT_EQ(prefs->stringForKey("infoKerningFilterText"), "Ta");
    ASSERT_EQ(info->kerningPairs().listedCount(), 1u);
    // The third and fourth texts are one value in two scales: -339 * 1000 / 2048 is -165.53, shown
    // as -165, so the fraction is cut off and not rounded.
    EXPECT_EQ(info->kerningDetails(), (QStringList{"T (U+0054)", "a (U+0061)", "-339 units",
                                                   "-165 units", "2048"}));

    QComboBox *size = info->kerningSizeField();
    // Without the selection the digits would be added to the size already there. Return then
    // commits the edited text.
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("144"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prefs->integerForKey("infoKerningFontSize"), 144);

    // A filter that matches nothing empties the details.
    info->kerningFilter()->selectAll();
    // insert() replaces the selected filter text, and takes a character that has no key of its
    // own.
    info->kerningFilter()->insert(QStringLiteral("\u2200"));
    EXPECT_EQ(info->kerningPairs().listedCount(), 0u);
    // The fifth text, the units per em, is left out because it belongs to the face and not to a
    // pair.
    EXPECT_EQ(info->kerningDetails().mid(0, 4), (QStringList{"", "", "", ""}));
    info->close();
    // Destroying the manager with its window means the next one can only learn the filter and the
    // size from prefs.
    manager.reset();

    manager = std::make_unique<InfoWindowManager>(*prefs, InfoWindow::factory(*prefs));
    InfoWindow *again = open(sans, "kerning");
    EXPECT_EQ(again->kerningFilter()->text(), QStringLiteral("\u2200"));
    EXPECT_EQ(KerningPairList::pointSizeFromText(again->kerningSizeField()->currentText()), 144);
}

// The preview pointer is fetched once and used to the end, so the window must keep the same view
// through tab and mode changes.
TEST_F(InfoWindowPanelsTest, PreviewTextSheetWaterfallSizesAndFeatureViews)
{
    InfoWindow *info = open(sans, "detailedPreview");
    TextPreviewView *preview = info->preview();
    EXPECT_TRUE(info->kerningCheckbox()->isEnabled()); // DejaVu has pairs

    // A dummy text is shown and its index, not its text, is stored; Cancel stores nothing.
    const auto &dummies = PreviewTextChoice::dummyTexts();
    ASSERT_GE(dummies.size(), 2);
    {
        PreviewTextChoice choice(*prefs);
        // The dialog edits choice, and takeOver() is what writes to prefs. It is declared after
        // choice and so is destroyed before it.
        PreviewTextDialog dialog(choice, info);
        dialog.sourceButton(PreviewTextChoice::CustomText)->click();
        dialog.textView()->setPlainText("never stored");
        // rejected: takeOver is not called
    }
    EXPECT_FALSE(prefs->hasUserValueForKey("infoPreviewCustomText"));
    {
        PreviewTextChoice choice(*prefs);
        PreviewTextDialog dialog(choice, info);
        dialog.sourceButton(PreviewTextChoice::DummyText)->click();
        dialog.dummyTexts()->setCurrentIndex(1);
        EXPECT_EQ(dialog.textView()->toPlainText(), dummies[1].second);
        EXPECT_TRUE(dialog.textView()->isReadOnly());
        dialog.takeOver();
    }
    EXPECT_EQ(prefs->integerForKey("infoPreviewType"), 1);
    EXPECT_EQ(prefs->integerForKey("infoPreviewTypeSelection"), 1);
    // The dialog was built by the test and not through the window's button, so leaving the tab and
    // coming back is what makes the preview read the stored choice.
    info->selectTab("summary");
    info->selectTab("detailedPreview");
    EXPECT_EQ(preview->layout().text(), dummies[1].second);
    EXPECT_FALSE(info->findChild<QLineEdit *>() == nullptr);

    // A stored index beyond the dummy texts takes the first.
    prefs->setInteger(dummies.size(), "infoPreviewTypeSelection");
    EXPECT_EQ(PreviewTextChoice(*prefs).text(), dummies[0].second);

    // Waterfall: the sheet button is off, sizes are added above the largest.
    info->previewModeSelector()->setCurrentIndex(1);
    EXPECT_FALSE(info->textButton()->isEnabled());
    EXPECT_TRUE(preview->layout().isWaterfall());
    // The sizes run from largest to smallest, so first() is the maximum, and a new maximum appears
    // in row 0: 72 would be followed by 73.
    const int largest = info->waterfallSizes().sizes().first();
    QPushButton *add = nullptr;
    // The button is found by its visible label, so this step depends on the text "Add" staying as
    // it is.
    for (QPushButton *button : info->findChildren<QPushButton *>())
        if (button->text() == "Add")
            add = button;
    ASSERT_TRUE(add);
    add->click();
    EXPECT_EQ(info->waterfallSizesList()->item(0)->text().toInt(), largest + 1);
    EXPECT_TRUE(preview->layout().waterfallSizes().contains(largest + 1));
    // An edit to a size another row holds is refused.
    info->waterfallSizesList()->item(0)->setText(info->waterfallSizesList()->item(1)->text());
    EXPECT_EQ(info->waterfallSizesList()->item(0)->text().toInt(), largest + 1);

    // Kerning follows the box and is stored.
    info->previewModeSelector()->setCurrentIndex(0);
    // Toggling relative to the current state makes a change certain, whatever the box started
    // with.
    info->kerningCheckbox()->setChecked(!info->kerningCheckbox()->isChecked());
    EXPECT_EQ(preview->layout().kerning(), info->kerningCheckbox()->isChecked());
    EXPECT_EQ(prefs->boolForKey("infoKerning"), info->kerningCheckbox()->isChecked());
    saveRenders(*info, "infowindow-preview-panel");

    // A face with a feature table gets one view per feature type; DejaVu has none.
    EXPECT_TRUE(info->featureViews().isEmpty());
    const FontContainerPtr aat = importFile(fixturePath("TypariumAAT-Regular.ttf"));
    ASSERT_TRUE(aat);
    manager->getInfosForFonts({aat->fonts().first()}, "detailedPreview", false, 0);
    EXPECT_FALSE(info->featureViews().isEmpty());
    info->show();
    QCoreApplication::processEvents();
    saveRenders(*info, "infowindow-preview-features");
}

} // namespace

} // namespace infowindowpanels_test
