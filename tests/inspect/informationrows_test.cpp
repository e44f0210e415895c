// Information rows, the row customisation, the window manager and the coalesced user edits.
#include "additions/notificationcenter.h"
#include "../library/modeltestutil.h"
#include "testenv.h"
#include "additions/stringadditions.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/informationrow.h"
#include "inspect/infowindowmanager.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/infowindowstate.h"
#include "inspect/waterfallsizes.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace informationrows_test {

namespace {

QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

// The title alone selects the kind, and the kind decides how the value is worded in the copied
// line.
TEST(InformationRow, KindFollowsTheTitleAndTheCopyLineFollowsTheKind)
{
    struct Case { QString title; QVariant value; InformationRow::Kind kind; QString line; };
    // Only a rating of 1 takes the singular. A missing comment and the placeholder both copy as an
    // empty value, so the prompt text never ends up in the copied line.
    const QList<Case> cases = {
        {"Rating", 1, InformationRow::Kind::Rating, "Rating: 1 Star"},
        {"Rating", 0, InformationRow::Kind::Rating, "Rating: 0 Stars"},
        {"Rating", 4, InformationRow::Kind::Rating, "Rating: 4 Stars"},
        {"Label", 2, InformationRow::Kind::Label, "Label: " + colorNameForLabelColorID(2)},
        {"Licenses", 3, InformationRow::Kind::Licence, "Licenses: 3"},
        {"Comment", {}, InformationRow::Kind::Comment, "Comment: "},
        {"Comment", InformationRow::placeholderText(), InformationRow::Kind::Comment, "Comment: "},
        {"Comment", "mine", InformationRow::Kind::Comment, "Comment: mine"},
        {"Version", "2.0", InformationRow::Kind::Text, "Version: 2.0"},
    };
    for (const Case &c : cases) {
        const InformationRow row(InformationRow::content(c.title, c.value));
        EXPECT_EQ(row.kind(), c.kind) << c.title.toStdString();
        EXPECT_EQ(row.keyAndValue(), c.line) << c.line.toStdString();
    }
    // A new value keeps the kind.
    InformationRow comment(InformationRow::content("Comment"));
    comment.setString("later");
    EXPECT_TRUE(comment.isComment());
    EXPECT_EQ(comment.text(), "later");
}

// Preferences in a folder of their own, with the row defaults registered but nothing stored by the
// user.
struct Defaults
{
    // Members are initialised in the order they are declared, so dir exists before its path is
    // used here. Moving prefs above dir would break that.
    Defaults() : prefs(dir.filePath("prefs.plist")) { InfoRowCustomisation::registerDefaults(prefs); }
    QTemporaryDir dir;
    UserDefaults prefs;
};

// Takes the rows in their present order, so that whole orders can be compared at once.
QStringList selectors(const InfoRowCustomisation &sheet)
{
    QStringList list;
    for (int i = 0; i < sheet.count(); ++i)
        list << sheet.selector(i);
    return list;
}

TEST(InfoRowCustomisation, OpensWithoutTheIdRowAndWithTheOptionalRowsSwitchedOff)
{
    Defaults d;
    InfoRowCustomisation sheet(d.prefs);
    sheet.begin();
    const QStringList shown = selectors(sheet);
    EXPECT_FALSE(shown.contains("fontIdAsString"));
    EXPECT_EQ(shown.mid(shown.size() - 4),
              (QStringList{"taggingUsagesAsString", "taggingThemesAsString",
                           "taggingCategoriesAsString", "supportedLanguages"}));
    // The last row, supportedLanguages, starts hidden, which makes it the row to toggle further
    // down.
    EXPECT_FALSE(sheet.isVisible(sheet.count() - 1));
    // Required rows can't be switched off; others toggle.
    const int name = int(shown.indexOf("fullName"));
    // The result tells whether the toggle was taken. A required row refuses it and stays visible.
    EXPECT_FALSE(sheet.toggleVisibility(name));
    EXPECT_TRUE(sheet.isVisible(name));
    EXPECT_TRUE(sheet.toggleVisibility(sheet.count() - 1));
    // count() is one past the last row, so this call is refused as out of range.
    EXPECT_FALSE(sheet.toggleVisibility(sheet.count()));
    // Cancel leaves the preference as it was.
    sheet.cancel();
    // Registered defaults don't count as user values, so this shows that the toggle above was
    // never written.
    EXPECT_FALSE(d.prefs.hasUserValueForKey(InfoRowCustomisation::preferenceKey()));
}

TEST(InfoRowCustomisation, ADraggedOrderIsTakenAndOkStoresOnDisk)
{
    Defaults d;
    InfoRowCustomisation sheet(d.prefs);
    sheet.begin();
    const QStringList before = selectors(sheet);
    // The list's order after a drag: rows 1 and 3 first, row 0 last.
    QList<int> order{1, 3};
    // Each entry is an old row number, placed where that row shall go. With five rows the list
    // would be 1, 3, 2, 4, 0.
    for (int row = 2; row < sheet.count(); ++row)
        if (row != 3)
            order.append(row);
    order.append(0);
    // Anything but a permutation of the rows leaves them as they are.
    EXPECT_FALSE(sheet.applyOrder(order.mid(1)));
    QList<int> twice = order;
    // The length is still right, but row 0 now occurs twice and row 1 is missing, so checking the
    // size alone would not catch it.
    twice[0] = 0;
    EXPECT_FALSE(sheet.applyOrder(twice));
    EXPECT_EQ(selectors(sheet), before);
    ASSERT_TRUE(sheet.applyOrder(order));
    QStringList expected;
    for (int row : std::as_const(order))
        expected.append(before.at(row));
    EXPECT_EQ(selectors(sheet), expected);
    EXPECT_EQ(selectors(sheet).last(), before.first());
    const QStringList stored = selectors(sheet);
    // Row 0 moved to the end, so the last row from before is now second to last. It was hidden,
    // and this toggle makes it visible.
    EXPECT_TRUE(sheet.toggleVisibility(sheet.count() - 2));
    sheet.accept();

    // A second object on the same file sees only what accept() wrote to disk, not what the first
    // one holds in memory.
    UserDefaults reread(d.dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(reread);
    InfoRowCustomisation again(reread);
    again.begin();
    EXPECT_EQ(selectors(again), stored);
    EXPECT_TRUE(again.isVisible(again.count() - 2));
    // Reset goes back to the defaults without writing.
    again.reset();
    // The defaults begin with the id row, which a freshly opened sheet leaves out.
    EXPECT_EQ(again.selector(0), "fontIdAsString");
    again.cancel();
    // The stored list still has its old length, so neither reset() nor cancel() wrote to the
    // preference.
    EXPECT_EQ(reread.arrayForKey(InfoRowCustomisation::preferenceKey()).size(), stored.size());
}

// Stands in for a real window and records what the manager asks of it, so the test needs no user
// interface.
class FakeWindow : public InfoWindowHandle
{
public:
    // A null frame means that the manager has no earlier frame to offer, and the window then picks
    // its own. The counter belongs to the test and outlives the windows.
    FakeWindow(const QRect &frame, int &opened) : frame(frame.isNull() ? QRect(100, 100, 500, 400) : frame)
    { ++opened; }
    void showFonts(const FontList &f, const QString &t, int) override { fonts = f; tab = t; }
    void raiseWindow() override { ++raised; }
    FontPtr currentFont() const override { return fonts.value(0); }
    QRect windowFrame() const override { return frame; }
    void didDownloadServerFont(const FontContainerPtr &) override { ++downloads; }
    QRect frame;
    FontList fonts;
    QString tab;
    int raised = 0;
    int downloads = 0;
};

TEST(InfoWindowManager, ReusesTheWindowOfOneFontAndCascadesNewOnes)
{
    Defaults d;
    // The value comes first and the key second. This stored tab is expected to win over the
    // "summary" passed in the calls below.
    d.prefs.setString("kerning", InfoWindowManager::selectedTabKey());
    int opened = 0;
    // The factory hands each window to the manager as a unique_ptr, so the test only looks at them
    // through plain pointers.
    InfoWindowManager manager(d.prefs, [&](const QRect &frame, InfoWindowManager &) {
        return std::make_unique<FakeWindow>(frame, opened);
    });
    const FontPtr a = std::make_shared<Font>(), b = std::make_shared<Font>();
    // An empty list opens no window.
    manager.getInfosForFonts({}, "summary", true, 0);
    EXPECT_EQ(opened, 0);
    manager.getInfosForFonts({a}, "summary", true, 0);
    ASSERT_EQ(opened, 1);
    auto *first = static_cast<FakeWindow *>(manager.windows().at(0));
    EXPECT_EQ(first->tab, "kerning");
    EXPECT_EQ(manager.lastUsedFrame(), first->frame);

    manager.getInfosForFonts({a}, "summary", true, 0); // same face: raised, nothing new
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(first->raised, 1);
    manager.getInfosForFonts({b}, "summary", true, 0);
    ASSERT_EQ(opened, 2);
    auto *second = static_cast<FakeWindow *>(manager.windows().at(1));
    // A new window opens 20 points right of and below the last one: from (100, 100) to (120, 120),
    // with the size unchanged.
    EXPECT_EQ(second->frame, first->frame.translated(20, 20));
    manager.getInfosForFonts({a, b}, "summary", true, 0); // two faces: always new
    EXPECT_EQ(opened, 3);
    manager.getInfosForFonts({b}, "summary", false, 0); // not new: the oldest window
    // The first window showed face a until now. Its content is replaced and no further window
    // opens.
    EXPECT_EQ(first->fonts, FontList{b});

    // The notice is passed on to the open windows, even with a null container.
    manager.didDownloadServerFont(nullptr);
    EXPECT_EQ(first->downloads, 1);
    manager.infoWindowDidClose(first);
    EXPECT_EQ(manager.windows().size(), 2);

    // The frame survives in the preference.
    InfoWindowManager later(d.prefs, {});
    // This manager has opened no window itself, so the frame can only come from the stored
    // preference.
    EXPECT_EQ(later.lastUsedFrame(), manager.lastUsedFrame());
}

TEST(InfoWindowManager, MigratesOldKeysAndStoresHiddenCollections)
{
    struct Case { QVariant old; qint64 page; };
    // The old tab number is translated, not copied: 3 becomes 1, while 0 and a missing value both
    // become 0.
    for (const Case &c : {Case{3, 1}, Case{0, 0}, Case{{}, 0}}) {
        Defaults d;
        // For the last case the old key must be absent, not stored with an empty value.
        if (c.old.isValid())
            d.prefs.setObject(c.old, "infoDrawerSelectedTab");
        // Of the old options only the range with visible set to false moves to the hidden list.
        // The old key is gone afterwards.
        d.prefs.setObject(QVariantList{QVariantMap{{"range", "{0, 127}"}, {"visible", false}},
                                       QVariantMap{{"range", "{128, 127}"}, {"visible", true}}},
                          "infoWindowUnicodeOptions");
        InfoWindowManager manager(d.prefs, {});
        EXPECT_EQ(d.prefs.integerForKey("infoDrawerSelectedTabV4"), c.page);
        EXPECT_FALSE(d.prefs.objectForKey("infoWindowUnicodeOptions").isValid());
        EXPECT_EQ(d.prefs.arrayForKey(InfoWindowManager::hiddenRangesKey()),
                  QVariantList{"{0, 127}"});
    }
    Defaults d;
    // Both keys are set before the manager exists, because migration runs in its constructor. A
    // new key that is already there wins, even when its value is 0.
    d.prefs.setInteger(0, "infoDrawerSelectedTabV4");
    d.prefs.setInteger(1, "infoDrawerSelectedTab");
    InfoWindowManager manager(d.prefs, {});
    EXPECT_EQ(d.prefs.integerForKey("infoDrawerSelectedTabV4"), 0);

    // An entry without a range is skipped. A range without a visible flag is stored as hidden,
    // just like one whose flag is false.
    manager.saveHiddenUnicodeRanges({QVariantMap{{"range", "{0, 127}"}},
                                     QVariantMap{{"title", "Variants"}},
                                     QVariantMap{{"range", "{256, 127}"}, {"visible", false}}});
    UserDefaults onDisk(d.dir.filePath("prefs.plist"));
    EXPECT_EQ(onDisk.arrayForKey(InfoWindowManager::hiddenRangesKey()),
              (QVariantList{"{0, 127}", "{256, 127}"}));
}

TEST(InfoWindowManager, HtmlOfCharacters)
{
    // The lookup returns an empty string when a character has no named entity, and the number is
    // used instead, as for 233.
    const auto entity = [](char32_t c) { return c == 0xA9 ? QStringLiteral("copy") : QString(); };
    EXPECT_EQ(InfoWindowManager::htmlForCharacter(65, entity), "A");
    EXPECT_EQ(InfoWindowManager::htmlForCharacter(55, entity), "7");
    EXPECT_EQ(InfoWindowManager::htmlForCharacter(0xA9, entity), "&copy;");
    EXPECT_EQ(InfoWindowManager::htmlForCharacter(233, entity), "&#233;");
    // The tag form writes even a plain letter as a number, where htmlForCharacter gives "A".
    EXPECT_EQ(InfoWindowManager::htmlTagForCharacter(65, entity), "&#65;");
}

TEST(UserEditCoalescer, TypingWritesOnceAfterThePauseWithTheTextAsItStands)
{
    DBController &db = createdSharedLibrary();
    const FontContainerPtr single = importFile(fixture("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(single);
    const FontPtr face = single->fonts().first();

    UserEditCoalescer edits;
    // Lists sorted or searched by these values listen for the library's notices.
    QObject listener;
    QStringList posted;
    for (const char *name : {"userCommentChanged", "fontRatingChanged", "labelColorChanged"})
        NotificationCenter::defaultCenter().addObserver(
            &listener, QString::fromLatin1(name),
            [&posted, name](const QVariant &, const QVariantMap &) { posted << name; });
    QList<int> criteria;
    // The refresher should run once for each kind of edit, not once for each keystroke.
    edits.setSetRefresher([&](int criterion, const FontContainerList &containers) {
        criteria << criterion;
        EXPECT_EQ(containers, FontContainerList{single});
    });
    // Quotes, semicolons and SQL words have to reach the database as plain text.
    const QString typed = QStringLiteral("it's \"mine\"; DROP TABLE fonts; --");
    // Each call passes a longer beginning of the text, as typing does, and replaces the one still
    // pending.
    for (int i = 1; i <= typed.size(); ++i)
        edits.setComment(face, typed.left(i));
    edits.setRating(face, 3);
    EXPECT_TRUE(face->comment().isEmpty()); // nothing written while typing
    EXPECT_EQ(edits.pendingComment(face), typed);
    // The check runs the event loop for up to 3 seconds, so the pause can end and the edits get
    // written.
    QTRY_VERIFY_WITH_TIMEOUT(!edits.hasPendingEdits(), 3000);
    EXPECT_EQ(criteria, (QList<int>{UserEditCoalescer::kCommentCriterion,
                                    UserEditCoalescer::kRatingCriterion}));
    // One notice for each kind, the comment before the rating, however many keystrokes there were.
    EXPECT_EQ(posted, (QStringList{"userCommentChanged", "fontRatingChanged"}));
    edits.setLabelColorID(face, 2);
    // flush() writes the pending label at once, without waiting for the pause.
    edits.flush();
    EXPECT_EQ(posted.last(), "labelColorChanged");
    EXPECT_EQ(face->labelColorID(), 2);
    // The callback holds a reference to the local list, so the listener is removed before the test
    // ends.
    NotificationCenter::defaultCenter().removeObserver(&listener);
    EXPECT_EQ(face->comment(), typed);
    EXPECT_EQ(face->rating(), 3);
    // This reads the database file itself, not the objects in memory. Columns are joined by a bar,
    // hence the "|3" for the rating.
    EXPECT_EQ(sqliteLines(db.databasePath(),
                          QStringLiteral("SELECT comment, rating FROM fonts WHERE ROWID = %1;")
                              .arg(face->rowID())),
              QStringList{typed + "|3"});
    // The container of this single face carries the same comment in its own row.
    EXPECT_EQ(sqliteLines(db.databasePath(),
                          QStringLiteral("SELECT comment FROM containers WHERE containerID = %1;")
                              .arg(single->containerID())),
              QStringList{typed});
}

} // namespace

namespace {

TEST(WaterfallSizes, StayWithinBoundsAndUnique)
{
    Defaults d;
    WaterfallSizes::registerDefaults(d.prefs);
    // 100000 comes back as 500, 36.7 as 36, the second 48 is dropped and "x" adds no size of its
    // own. The result runs from large to small.
    d.prefs.setObject(QVariantList{72, 100000, -4, 48, 48, "x", 36.7}, WaterfallSizes::preferenceKey());
    WaterfallSizes sizes(d.prefs);
    EXPECT_EQ(sizes.sizes(), (QList<int>{500, 72, 48, 36, 3}));
    // Adding at the maximum takes the next free size below it.
    EXPECT_EQ(sizes.add(), 1);
    // add() returns the row of the new size: 500 is taken, so 499 goes in at row 1.
    EXPECT_EQ(sizes.sizes().mid(0, 2), (QList<int>{500, 499}));
    struct Case { int row; int value; int result; };
    // The list is now 500, 499, 72, 48, 36, 3, so row 2 holds 72. Values out of range are refused
    // with -1 and not clamped, and so is 48, which row 3 already has. 72 leaves the row as it is,
    // and 100 still sorts between 499 and 48, so it stays in row 2.
    for (const Case &c : {Case{2, 0, -1}, Case{2, -5, -1}, Case{2, 501, -1}, Case{2, 48, -1},
                          Case{2, 72, 2}, Case{2, 100, 2}}) {
        EXPECT_EQ(sizes.edit(c.row, c.value), c.result) << c.value;
    }
    EXPECT_EQ(d.prefs.arrayForKey(WaterfallSizes::preferenceKey()).size(), sizes.sizes().size());
    sizes.reset();
    EXPECT_EQ(sizes.sizes(), WaterfallSizes::defaultSizes());
    // Sizes can be removed until one is left, because the list must never become empty.
    while (sizes.sizes().size() > 1)
        EXPECT_TRUE(sizes.remove(0));
    EXPECT_FALSE(sizes.canRemove(0));
    EXPECT_FALSE(sizes.remove(0));
}

TEST(InfoWindowState, StepsThroughTheListAndStoresTheTabOnlyOnceLoaded)
{
    Defaults d;
    InfoWindowState state(d.prefs);
    const FontList fonts{std::make_shared<Font>(), std::make_shared<Font>()};
    // With two fonts the valid starts are 0 and 1. Both -1 and 2 fall outside and lead to the
    // first font.
    for (int start : {-1, 2}) {
        ASSERT_TRUE(state.load(fonts, start));
        EXPECT_EQ(state.position(), 0);
    }
    EXPECT_FALSE(state.previous());
    EXPECT_TRUE(state.next());
    EXPECT_FALSE(state.next());
    EXPECT_EQ(state.currentFont(), fonts[1]);
    // A tab selected while the window loads is not the user's choice, so it must not replace the
    // stored one.
    state.setLoading(true);
    state.selectTab("kerning");
    EXPECT_FALSE(d.prefs.hasUserValueForKey(InfoWindowManager::selectedTabKey()));
    EXPECT_FALSE(state.arrowsStepFonts());
    state.setLoading(false);
    state.selectTab("characters");
    EXPECT_EQ(d.prefs.stringForKey(InfoWindowManager::selectedTabKey()), "characters");
    EXPECT_EQ(InfoWindowState::clampedPreviewSize(1e9), 1000);
    EXPECT_EQ(InfoWindowState::clampedPreviewSize(0), 1);
    // NaN compares false with both bounds, so a plain clamp would let it through. It has to end at
    // the minimum.
    EXPECT_EQ(InfoWindowState::clampedPreviewSize(std::nan("")), 1);
}

} // namespace

} // namespace informationrows_test
