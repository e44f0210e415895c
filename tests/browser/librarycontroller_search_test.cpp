#include "browsertestlibrary.h"

#include "additions/notificationcenter.h"
#include "additions/stringadditions.h"

#include <algorithm>
#include <functional>

namespace librarycontroller_search_test {

namespace {

// What a search keeps, found the plain way: every text folded whole, then searched.
QStringList expectedMatches(const FontContainerList &containers, const QString &selector, const QString &word)
{
    const QString folded = word.toCaseFolded();
    const auto matches = [&](const QString &text) { return text.toCaseFolded().contains(folded); };
    QStringList titles;
    for (const FontContainerPtr &container : containers) {
        bool kept = matches(container->sortableValueForColumnIdentifier(selector));
        for (const FontPtr &face : container->fonts())
            kept = kept || matches(face->sortableValueForColumnIdentifier(selector));
        if (kept)
            titles.append(container->title());
    }
    titles.sort();
    return titles;
}

QStringList sorted(QStringList titles)
{
    titles.sort();
    return titles;
}

// 1,400 copies of the test library's rows, their faces' families numbered in 40, loaded into
// `engine`: its containers (none when the copies could not be made).
FontContainerList largeLibrary(FontController &engine)
{
    DBController &db = DBController::sharedController();
    if (!addCopies(1400, "copy.familyName", "copy.familyName || ' ' || (copies.k % 40)"))
        return {};
    db._loadAllFontsFromDB(&engine);
    return engine.allContainers();
}

} // namespace

// Names that the folding's fast path for ASCII runs must hand on to the general one: runs of
// eight and more ASCII units before and after other letters, the characters beside A-Z,
// Latin-1 letters, letters that fold outside their block, ligatures, other scripts and
// letters outside the basic plane. Searched as full names (read from the faces) and as
// comments (folded once per source), the rows are those of folding each text whole.
TEST(LibraryControllerSearchTest, FoldingLikeTheWholeTextFolded)
{
    BrowserTestLibrary lib;
    const QStringList names{
        QString::fromUtf8("Grotesk \xef\xbc\xa1\xef\xbd\x82\xef\xbd\x83 Sans Condensed"), // fullwidth Abc
        QStringLiteral("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{"),
        QString::fromUtf8("\xc3\x9cn\xc3\xaf\xc3\xa7\xc3\xb6\x64\xc3\xa9 \xc3\x80\x63\x63\x65nts \xc5\xb8"), // Ÿ folds to ÿ
        QString::fromUtf8("\xc2\xb5 Micro Sixteen Units \xe2\x84\xaa"), // micro sign, Kelvin sign
        QString::fromUtf8("Stra\xc3\x9f" "e \xef\xac\x81ne Ligature"),
        QString::fromUtf8("\xce\xa3\xce\x8a\xce\xa3\xce\xa5\xce\xa6\xce\x9f\xce\xa3 Greek"),
        QString::fromUtf8("\xd0\x9a\xd0\x98\xd0\xa0\xd0\x98\xd0\x9b\xd0\x9b\xd0\x98\xd0\xa6\xd0\x90 Cyrillic"),
        QString::fromUtf8("Deseret Capital Long I \xf0\x90\x90\x80 and \xf0\x90\x90\xa8"),
    };
    const FontList faces = [&lib] {
        FontList all;
        for (const FontContainerPtr &container : lib.containers)
            all.append(container->fonts());
        return all;
    }();
    ASSERT_GE(faces.size(), names.size());
    DBController &db = DBController::sharedController();
    for (qsizetype i = 0; i < names.size(); ++i)
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("UPDATE fonts SET fullName = ? WHERE psName = ?;"),
                                       {names.at(i), faces.at(i)->psName()}));
    FontController engine;
    db._loadAllFontsFromDB(&engine);
    const FontContainerList containers = engine.allContainers();
    for (qsizetype i = 0; i < containers.size(); ++i)
        containers.at(i)->setComment(names.at(i % names.size()));

    const char *const words[] = {
        "\xef\xbd\x82\xef\xbd\x83 sans", "SANS CONDENSED", "@a", "z[\\]^_`a", "`", "{",
        "\xc3\xbc" "N\xc3\x8f", "\xc3\xbf", "\xce\xbc micro", "kelvin", "units k", "k",
        "STRASSE", "stra\xc3\x9f" "e", "\xef\xac\x81", "fi",
        "\xcf\x83\xce\xaf\xcf\x83\xcf\x85\xcf\x86\xce\xbf\xcf\x82", "\xd0\xba\xd0\xb8\xd1\x80",
        "\xf0\x90\x90\xa8 and \xf0\x90\x90\xa8", "\xf0\x90\x90\x80", "long i", "a"};
    for (const int tag : {0, 9}) {
        LibraryController list;
        list.setRootItem(containers, lib.fonts);
        list.changeSearchMode(tag);
        const QString selector = LibraryController::searchSelectorForTag(tag);
        for (const char *word : words) {
            SCOPED_TRACE(std::string(word) + " in " + selector.toStdString());
            // As one phrase, so that the spaces stay in the word.
            list.setSearchText(QLatin1Char('"') + QString::fromUtf8(word) + QLatin1Char('"'));
            EXPECT_EQ(sorted(rowTitles(list)), expectedMatches(containers, selector, QString::fromUtf8(word)));
        }
    }
}

namespace {

// The distinct family names of the faces of the rows, as Font::family() gives them.
quint64 familiesOfRows(const LibraryController &list)
{
    QSet<QString> families;
    for (const FontBaseContainerPtr &row : list.rows())
        for (const FontPtr &face : row->fonts())
            if (!face->family().isEmpty())
                families.insert(face->family());
    return quint64(families.size());
}

} // namespace

// A search from every row of the source, or narrowing the last one, takes its rows in the
// order they had: the same order as sorting them anew, ties (equal ratings, titles and
// formats) included. The families of the rows are counted as their names say, also after a
// removal.
TEST(LibraryControllerSearchTest, ResultsInTheOrderOfAFreshSortWithTheirFamilies)
{
    BrowserTestLibrary lib;
    lib.containerNamed("Liberation Serif Bold")->setRating(4);
    lib.containerNamed("Liberation Sans Italic")->setRating(4);
    lib.containerNamed("DejaVu Sans")->setRating(4);
    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "rating", "formatNameShort"});
    list.setRootItem(lib.containers, lib.fonts);
    const auto check = [&list](const char *what) {
        SCOPED_TRACE(what);
        const QStringList titles = rowTitles(list);
        EXPECT_EQ(list.numberOfFamilies(), familiesOfRows(list));
        list.sortEntriesWithSelector(QString(), list.sortDescending());
        EXPECT_EQ(rowTitles(list), titles);
    };
    for (const auto &[selector, descending] : std::initializer_list<std::pair<const char *, bool>>{
             {"main", false}, {"main", true}, {"rating", false}, {"rating", true}, {"formatNameShort", false}}) {
        SCOPED_TRACE(std::string(selector) + (descending ? " descending" : ""));
        list.setSearchText(QString());
        list.sortEntriesWithSelector(QString::fromLatin1(selector), descending);
        for (const char *text : {"s", "sa", "sans", "", "liberation", "liberation serif", "zz", "", "a", "bold"})
            check(text);
    }
    list.setSearchText(QString());
    // The last faces of a family go.
    list.removeContainersFromRootItem({lib.containerNamed("DejaVu Sans"), lib.containerNamed("DejaVu Sans Bold"),
                                       lib.containerNamed("DejaVu Sans Oblique"),
                                       lib.containerNamed("DejaVu Sans Bold Oblique")});
    check("removed");
    list.setSearchText(QStringLiteral("s"));
    check("removed, searched");
    list.setSearchText(QStringLiteral("sans"));
    check("removed, narrowed");
}

// Clearing the search gives back every row as sorted before the search narrowed them, unless
// what happened meanwhile changed them or their order: then as a fresh sort has them.
TEST(LibraryControllerSearchTest, ClearingTheSearchShowsEveryRowAsAFreshSort)
{
    BrowserTestLibrary lib;
    lib.containerNamed("Liberation Serif Bold")->setRating(4);
    lib.containerNamed("DejaVu Sans")->setRating(2);
    struct Case {
        const char *name;
        std::function<void(LibraryController &)> meanwhile;
        qsizetype rowsLeft;
    };
    const Case cases[] = {
        {"narrowed and cleared", [](LibraryController &) {}, 0},
        {"sorted by another column", [](LibraryController &list) { list.didClickTableColumn("rating"); }, 0},
        {"sorted again the other way",
         [](LibraryController &list) { list.sortEntriesWithSelector(QString(), !list.sortDescending()); }, 0},
        {"a file removed",
         [&lib](LibraryController &list) { list.removeContainersFromRootItem({lib.containerNamed("DejaVu Sans")}); },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryController list;
        list.setColumnIdentifiers({"status", "main", "rating", "formatNameShort"});
        list.setRootItem(lib.containers, lib.fonts);
        const QStringList before = rowTitles(list);
        list.setSearchText(QStringLiteral("s"));
        list.setSearchText(QStringLiteral("sa"));
        c.meanwhile(list);
        list.setSearchText(QStringLiteral("san"));
        list.setSearchText(QString());
        const QStringList titles = rowTitles(list);
        EXPECT_EQ(titles.size(), before.size() - c.rowsLeft);
        EXPECT_EQ(list.numberOfFamilies(), familiesOfRows(list));
        list.sortEntriesWithSelector(QString(), list.sortDescending());
        EXPECT_EQ(titles, rowTitles(list));
    }
}


// A source of tens of thousands of files, as a loaded library has them: its rows are in the
// order of their titles (the same title: the newer file first), and the families of its
// faces (their own names, their files' names for faces without one, none at all, names
// shared across files) are counted as the names say, for every row and for the rows of a
// search.
TEST(LibraryControllerSearchTest, FamiliesOfALargeSource)
{
    BrowserTestLibrary lib;
    DBController &db = DBController::sharedController();
    // 1,400 copies of the imported rows under new ids, paths and PostScript names. A copied
    // face's family is its own name with one of 40 suffixes, its own name, or none: then its
    // file's, a name of its own (one of 5 suffixes) or none for every seventh file.
    ASSERT_TRUE(addCopies(1400,
                          "CASE copies.k % 7 WHEN 0 THEN '' ELSE copy.familyName || ' file ' || (copies.k % 5) END",
                          "CASE copies.k % 3 WHEN 0 THEN copy.familyName || ' ' || (copies.k % 40) "
                          "WHEN 1 THEN '' ELSE copy.familyName END"));
    FontController engine;
    db._loadAllFontsFromDB(&engine);
    const FontContainerList containers = engine.allContainers();
    ASSERT_GE(containers.size(), 20000);

    LibraryController list;
    list.setRootItem(containers, lib.fonts);
    EXPECT_EQ(list.numberOfContainers(), quint64(containers.size()));
    const QList<FontBaseContainerPtr> rows = list.rows();
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const FontBaseContainer &before = *rows.at(i - 1);
        const FontBaseContainer &after = *rows.at(i);
        const int order = compareNumerically(before.title(), after.title());
        ASSERT_TRUE(order < 0 || (before.title() == after.title() && before.containerID() > after.containerID())
                    || (order == 0 && before.title() != after.title()))
            << i << ": " << before.title().toStdString() << " before " << after.title().toStdString();
    }
    EXPECT_EQ(list.numberOfFamilies(), familiesOfRows(list));
    for (const char *text : {"sans", "sans bold", "", "serif"}) {
        SCOPED_TRACE(text);
        list.setSearchText(QString::fromLatin1(text));
        EXPECT_EQ(list.numberOfFamilies(), familiesOfRows(list));
    }

    // Grouped by family: one row per family name with exactly its faces, in title order,
    // counted as the faces say; every face selected before stays selected, and back.
    list.setSearchText(QString());
    QModelIndexList all;
    for (int row = 0; row < list.rowCount(); ++row)
        all.append(list.index(row, 0));
    list.setSelectedRows(all);
    // The menus' answers about the selected files, read in parts, are those of one walk over
    // them: with the first or the last file alone active too, read from the rows and from the
    // gathered lists.
    const auto walked = [&list](int revealable) { return filesOfOneWalk(list, revealable); };
    const auto fileOfRow = [&list](qsizetype row) {
        return std::static_pointer_cast<FontContainer>(list.rows().at(row));
    };
    const auto sameAsOneWalk = [&list, &walked] {
        for (const int revealable : {1, 16})
            expectSameFilesState(list.selectedFilesState(revealable), walked(revealable));
    };
    const bool deactivatableBefore = walked(16).canDeactivate;
    // Every row, and every row but the second (read from the rows' tally, whose states of the
    // files must follow a file activated after it was made).
    for (const bool allButOne : {false, true}) {
        QModelIndexList selected = all;
        if (allButOne)
            selected.removeAt(1);
        list.setSelectedRows(selected);
        for (const bool gathered : {false, true}) {
            for (const qsizetype row : {qsizetype(-1), qsizetype(0), list.rows().size() - 1}) {
                SCOPED_TRACE(testing::Message() << "all but one " << allButOne << ", gathered " << gathered
                                                << ", active row " << row);
                if (row >= 0)
                    fileOfRow(row)->_setIsActive(true);
                if (gathered)
                    list.settleSelectedFontsAndContainers();
                sameAsOneWalk();
                if (row >= 0) {
                    if (!deactivatableBefore) {
                        EXPECT_EQ(list.selectedFilesState(16).canDeactivate, !fileOfRow(row)->isInSystemFolder());
                    }
                    fileOfRow(row)->_setIsActive(false);
                }
            }
        }
    }
    list.setSelectedRows(all);
    const qsizetype faces = list.selectedFonts().size();
    QHash<QString, QSet<const Font *>> expected;
    for (const FontContainerPtr &container : containers)
        for (const FontPtr &face : container->fonts())
            expected[face->family().isEmpty() ? QStringLiteral("No Family Name") : face->family()].insert(face.get());
    BrowserTestLibrary::setGrouping(true, false);
    list.setFamiliesViewType();
    ASSERT_EQ(list.rowCount(), expected.size());
    qsizetype largestFamily = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        const FontBaseContainer &family = *list.rows().at(row);
        QSet<const Font *> shown;
        for (const FontPtr &face : family.fonts())
            shown.insert(face.get());
        ASSERT_EQ(shown, expected.value(family.title())) << family.title().toStdString();
        // Its faces in the order of a row made from them alone (families of all sizes, sorted
        // side by side).
        largestFamily = std::max(largestFamily, family.fonts().size());
        const FontBaseContainerPtr alone =
            FontBaseContainer::baseContainerWithFonts(family.fonts(), BaseContainerTypeFamily, false);
        ASSERT_TRUE(alone->fonts() == family.fonts()) << family.title().toStdString();
    }
    EXPECT_GT(largestFamily, 16);
    EXPECT_EQ(list.numberOfFonts(), quint64(faces));
    EXPECT_EQ(list.numberOfContainers(), quint64(containers.size()));
    EXPECT_EQ(list.numberOfFamilies(), familiesOfRows(list));
    EXPECT_EQ(list.selectedFonts().size(), faces);
    // A selection this long is gathered in parts: the faces come in the rows' order, and
    // their files once each where first met, as one pass over the list gives them.
    const auto gatheredInRowOrder = [&list] {
        FontList inOrder;
        FontContainerList files;
        QSet<const FontContainer *> seen;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex parent = list.index(row, 0);
            FontList shown;
            for (int child = 0; child < list.rowCount(parent); ++child)
                shown.append(list.faceAt(list.index(child, 0, parent)));
            if (shown.isEmpty()) // a file of one face
                shown = list.rows().at(row)->fonts();
            for (const FontPtr &face : std::as_const(shown)) {
                inOrder.append(face);
                const FontContainerPtr file = face->container();
                if (file && !seen.contains(file.get())) {
                    seen.insert(file.get());
                    files.append(file);
                }
            }
        }
        return std::pair(inOrder, files);
    };
    const auto [inRowOrder, filesInRowOrder] = gatheredInRowOrder();
    ASSERT_EQ(inRowOrder.size(), faces);
    EXPECT_TRUE(list.selectedFonts() == inRowOrder);
    EXPECT_TRUE(list.selectedContainers() == filesInRowOrder);
    EXPECT_EQ(list.selectedContainers().size(), containers.size());
    // In the order a sort of the rows gives them.
    const QStringList grouped = rowTitles(list);
    list.sortEntriesWithSelector(QString(), list.sortDescending());
    EXPECT_EQ(rowTitles(list), grouped);
    EXPECT_EQ(list.selectedFonts().size(), faces);
    // Family rows every other one, and the faces of a row left out but its first: the files
    // of the faces in the selection's order, as one walk gives them.
    {
        QModelIndexList some;
        QModelIndexList families;
        bool facesTaken = false;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex family = list.index(row, 0);
            families.append(family);
            if (row % 2 == 0) {
                some.append(family);
            } else if (!facesTaken && list.rowCount(family) > 2) {
                for (int child = 1; child < list.rowCount(family); ++child)
                    some.append(list.index(child, 0, family));
                facesTaken = true;
            }
        }
        EXPECT_TRUE(facesTaken);
        list.setSelectedRows(some);
        sameAsOneWalk();
        const FontContainerPtr &lastFile = containers.constLast();
        lastFile->_setIsActive(true);
        sameAsOneWalk();
        lastFile->_setIsActive(false);
        list.setSelectedRows(families);
    }
    BrowserTestLibrary::setGrouping(false, false);
    list.setFamiliesViewType();
    EXPECT_EQ(list.rowCount(), containers.size());
    EXPECT_EQ(list.selectedFonts().size(), faces);
    const auto [ungroupedOrder, ungroupedFiles] = gatheredInRowOrder();
    EXPECT_TRUE(list.selectedFonts() == ungroupedOrder);
    EXPECT_TRUE(list.selectedContainers() == ungroupedFiles);
}

// A search of a source of tens of thousands of files shows exactly the rows of the whole list
// that match, in its order, and counts them as they are (every third file active): the first
// search from every row, a narrowing one, one from every row again, and one with the broken
// faces hidden.
TEST(LibraryControllerSearchTest, SearchOfALargeSourceShowsItsMatchesInOrderCounted)
{
    BrowserTestLibrary lib;
    FontController engine;
    const FontContainerList containers = largeLibrary(engine);
    ASSERT_GE(containers.size(), 20000);
    for (qsizetype i = 0; i < containers.size(); i += 3)
        containers.at(i)->_setIsActive(true);

    LibraryController list;
    list.setRootItem(containers, lib.fonts);
    const QList<FontBaseContainerPtr> allRows = list.rows();
    ASSERT_EQ(allRows.size(), containers.size());
    const auto matching = [&allRows](const QStringList &words) {
        const auto hasAll = [&words](const QString &text) {
            return std::all_of(words.cbegin(), words.cend(),
                               [&text](const QString &word) { return text.contains(word, Qt::CaseInsensitive); });
        };
        QList<FontBaseContainerPtr> rows;
        for (const FontBaseContainerPtr &row : allRows) {
            const FontList &faces = row->fonts();
            if (hasAll(row->title())
                || std::any_of(faces.cbegin(), faces.cend(), [&](const FontPtr &face) { return hasAll(face->fullName()); }))
                rows.append(row);
        }
        return rows;
    };
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool hidingBefore = defaults.boolForKey(QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
    for (const auto &[text, hidden] : std::vector<std::pair<const char *, bool>>{
             {"sans", false}, {"sans bold", false}, {"", false}, {"serif", false}, {"sans", true}}) {
        SCOPED_TRACE(testing::Message() << text << (hidden ? ", broken hidden" : ""));
        defaults.setBool(hidden, QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
        list.setSearchText(QString::fromLatin1(text));
        const QStringList words = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QList<FontBaseContainerPtr> expected = words.isEmpty() ? allRows : matching(words);
        ASSERT_GT(expected.size(), 0);
        ASSERT_LT(expected.size(), words.isEmpty() ? allRows.size() + 1 : allRows.size());
        ASSERT_EQ(list.rows().size(), expected.size());
        quint64 fonts = 0, activeFonts = 0, activeContainers = 0;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(list.rows().at(i).get(), expected.at(i).get()) << "row " << i;
            const auto &container = static_cast<const FontContainer &>(*expected.at(i));
            fonts += container.countWithoutBrokenFonts(hidden);
            if (container.isActive()) {
                ++activeContainers;
                activeFonts += quint64(container.numberOfActiveFonts());
            }
        }
        ASSERT_GT(activeFonts, 0u);
        EXPECT_EQ(list.numberOfContainers(), quint64(expected.size()));
        EXPECT_EQ(list.numberOfFonts(), fonts);
        EXPECT_EQ(list.numberOfActiveFonts(), activeFonts);
        EXPECT_EQ(list.numberOfActiveContainers(), activeContainers);
        EXPECT_EQ(list.numberOfFamilies(), familiesOfRows(list));
    }
    defaults.setBool(hidingBefore, QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
}

// Tens of thousands of families grouped, by name up and down: the rows follow their titles
// and come in the order a sort of the same rows gives, also where long names share their
// first characters and differ only in numbers or case.
TEST(LibraryControllerSearchTest, ManyFamiliesInTheOrderOfTheirNames)
{
    BrowserTestLibrary lib;
    DBController &db = DBController::sharedController();
    ASSERT_TRUE(addCopies(2000, QString(),
                          "CASE copies.k % 4 "
                          "WHEN 0 THEN 'Aurelia Extended Display ' || copies.k || ' ' || copy.psName "
                          "WHEN 1 THEN 'aurelia extended display ' || (copies.k * 10) || ' ' || lower(copy.psName) "
                          "WHEN 2 THEN copy.psName || ' ' || copies.k "
                          "ELSE copy.familyName END"));
    FontController engine;
    db._loadAllFontsFromDB(&engine);
    LibraryController list;
    list.setRootItem(engine.allContainers(), lib.fonts);
    QStringList ascending;
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        BrowserTestLibrary::setGrouping(false, false);
        list.setFamiliesViewType();
        list.sortEntriesWithSelector(QStringLiteral("main"), descending);
        BrowserTestLibrary::setGrouping(true, false);
        list.setFamiliesViewType();
        ASSERT_GE(list.rowCount(), 20000); // enough to be put in order beside the rows' making
        const QStringList grouped = rowTitles(list);
        // Each pair in the order of the list's comparison, by rows readied anew.
        FontBaseContainer before, after;
        for (qsizetype i = 1; i < grouped.size(); ++i) {
            before.prepareForComparingWithIdentifier(grouped.at(i - 1));
            after.prepareForComparingWithIdentifier(grouped.at(i));
            const int order = before.compareUsingInteger(after);
            ASSERT_TRUE(descending ? order >= 0 : order <= 0)
                << i << ": " << grouped.at(i - 1).toStdString() << " before " << grouped.at(i).toStdString();
        }
        list.sortEntriesWithSelector(QString(), descending);
        EXPECT_EQ(rowTitles(list), grouped);
        if (!descending)
            ascending = grouped;
        // Sorted by another column and back by name: keys the rows were given and keys made
        // anew give one order. Every row ties on the rating: they go by name, never reversed.
        list.didClickTableColumn(QStringLiteral("rating"));
        EXPECT_EQ(rowTitles(list), ascending);
        list.sortEntriesWithSelector(QStringLiteral("main"), descending);
        EXPECT_EQ(rowTitles(list), grouped);
    }
}

// The list's contents change with the source's rows and with activations, never with a new
// search text, whose rows are of the same files: what the pane's counts and the rows' drawn
// states are kept by.
TEST(LibraryControllerSearchTest, ContentsChangeWithTheSourceNotWithTheSearchText)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    quint64 contents = list.contentsGeneration();
    const auto renewed = [&] {
        const bool changed = list.contentsGeneration() != contents;
        contents = list.contentsGeneration();
        return changed;
    };
    list.setSearchText(QStringLiteral("sans"));
    list.setSearchText(QStringLiteral("sans bold"));
    list.changeSearchMode(1);
    list.changeSearchMode(0);
    list.setSearchText(QString());
    EXPECT_FALSE(renewed());

    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"rows removed", [&] { list.removeContainersFromRootItem({lib.containers.first()}); }},
        {"rows given", [&] { list.setRootItem(lib.containers, lib.fonts); }},
        {"activation",
         [] { NotificationCenter::defaultCenter().postNotification(QStringLiteral("ActivationStateOfLoadedFontsChanged")); }},
        {"grouped", [&] {
             BrowserTestLibrary::setGrouping(true, false);
             list.setFamiliesViewType();
         }},
    };
    for (const auto &c : changes) {
        list.setSearchText(QStringLiteral("sans"));
        EXPECT_FALSE(renewed()) << c.change;
        c.make();
        EXPECT_TRUE(renewed()) << c.change;
        list.setSearchText(QString());
    }
    BrowserTestLibrary::setGrouping(false, false);
}

namespace {

// What a list shows of its rows and counts, read through the model as a view reads it.
struct ListAnswers {
    QStringList rows; // title, check box, children
    QList<quint64> counts;
    bool operator==(const ListAnswers &) const = default;
};

ListAnswers answersOf(LibraryController &list)
{
    ListAnswers answers;
    for (int r = 0; r < list.rowCount(); ++r) {
        const QModelIndex index = list.index(r, 0);
        const Qt::ItemFlags flags = list.flags(index);
        answers.rows.append(QStringLiteral("%1 %2 %3")
                                .arg(list.rows().at(r)->title())
                                .arg(bool(flags & Qt::ItemIsUserCheckable))
                                .arg(!(flags & Qt::ItemNeverHasChildren)));
    }
    answers.counts = {list.numberOfFonts(),       list.numberOfContainers(),       list.numberOfFamilies(),
                      list.numberOfActiveFonts(), list.numberOfActiveContainers(), list.numberOfSuitcases()};
    return answers;
}

void PrintTo(const ListAnswers &answers, std::ostream *os)
{
    *os << answers.rows.join(u',').toStdString() << " /";
    for (const quint64 count : answers.counts)
        *os << ' ' << count;
}

// The same containers given to a list of its own, which has kept nothing yet.
ListAnswers freshAnswers(const FontContainerList &containers, const SpecialSet::Ptr &source)
{
    LibraryController fresh;
    fresh.setColumnIdentifiers({"status", "main"});
    fresh.setRootItem(containers, source);
    return answersOf(fresh);
}

} // namespace

// The rows' check boxes and the list's counts are kept for the key that clears a search; they
// follow whatever changed while the search showed fewer rows: an activation and a
// deactivation (as the engine tells them), an import, a removal, another sort.
TEST(LibraryControllerSearchTest, KeptRowAnswersAndCountsFollowChangesDuringASearch)
{
    BrowserTestLibrary lib;
    const FontContainerPtr serif = lib.containerNamed("Liberation Serif Bold");
    const FontContainerPtr pair = lib.collection();
    FontContainerList without = lib.containers;
    without.removeAll(serif);
    const auto engineTells = [] {
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("ActivationStateOfLoadedFontsChanged"));
    };
    LibraryController list;
    list.setColumnIdentifiers({"status", "main"});
    FontContainerList shown = without;
    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"nothing", [] {}},
        {"activation", [&] { pair->_setIsActive(true); engineTells(); }},
        {"deactivation", [&] { pair->_setIsActive(false); engineTells(); }},
        {"import", [&] { shown = lib.containers; list.setRootItem(shown, lib.fonts); }},
        {"removal", [&] { shown = without; list.removeContainersFromRootItem({serif}); }},
    };
    list.setRootItem(shown, lib.fonts);
    // The same rows in another order answer as their own.
    answersOf(list);
    list.sortEntriesWithSelector(QStringLiteral("formatNameShort"), false);
    ListAnswers other = answersOf(list), fresh = freshAnswers(shown, lib.fonts);
    EXPECT_NE(other.rows, fresh.rows);
    other.rows.sort();
    fresh.rows.sort();
    EXPECT_EQ(other, fresh);
    list.sortEntriesWithSelector(QStringLiteral("main"), false);
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        // Every row asked, as the view lays them out, then a search that keeps a few.
        const ListAnswers before = answersOf(list);
        EXPECT_EQ(before, freshAnswers(shown, lib.fonts));
        list.setSearchText(QStringLiteral("s"));
        list.setSearchText(QStringLiteral("se"));
        ASSERT_LT(list.rowCount(), before.rows.size());
        answersOf(list);
        c.make();
        list.setSearchText(QStringLiteral("s"));
        list.setSearchText(QString());
        EXPECT_EQ(answersOf(list), freshAnswers(shown, lib.fonts));
    }
}

// Files of one face are titled by the face's name, whose text the search holds once for
// both; a collection is titled by its file. After a face is renamed and the rows given
// again, a file added and files removed (the texts kept, less the removed ones), every word
// finds the rows that folding each text whole finds.
TEST(LibraryControllerSearchTest, NamesOfOneFaceFilesAndCollectionsThroughARenameAnAdditionAndRemovals)
{
    BrowserTestLibrary lib;
    DBController &db = DBController::sharedController();
    const auto rename = [&db](const QString &psName, const QString &name) {
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("UPDATE fonts SET fullName = ? WHERE psName = ?;"),
                                       {name, psName}));
    };
    const auto faceOf = [&lib](const char *file) -> FontPtr {
        for (const FontContainerPtr &container : lib.containers)
            if (container->mainFilename() == QLatin1String(file))
                return container->fonts().first();
        return nullptr;
    };
    const FontPtr bold = faceOf("DejaVuSans-Bold.ttf");
    const FontPtr paired = faceOf("TypariumPair.ttc");
    const FontPtr serif = faceOf("LiberationSerif-Italic.ttf");
    ASSERT_TRUE(bold && paired && serif);
    rename(bold->psName(), QStringLiteral("Quillwort Display"));
    rename(paired->psName(), QStringLiteral("Quillwort Text"));

    auto engine = std::make_unique<FontController>();
    db._loadAllFontsFromDB(engine.get());
    FontContainerList containers = engine->allContainers();
    std::sort(containers.begin(), containers.end(),
              [](const FontContainerPtr &a, const FontContainerPtr &b) { return a->mainFilename() < b->mainFilename(); });
    ASSERT_GE(containers.size(), 4);
    containers.removeLast();
    LibraryController list;
    list.setRootItem(containers, lib.fonts);

    const char *const words[] = {"quillwort", "display", "quillwort text", "typariumpair", "dejavu sans",
                                 "sans bold", "liberation serif italic", "serif", "bold"};
    const auto expectEveryWord = [&](const char *step) {
        for (const char *word : words) {
            SCOPED_TRACE(std::string(word) + " " + step);
            // As one phrase, as the plain way searches it.
            list.setSearchText(QLatin1Char('"') + QString::fromUtf8(word) + QLatin1Char('"'));
            EXPECT_EQ(sorted(rowTitles(list)), expectedMatches(containers, QStringLiteral("fullName"), QString::fromUtf8(word)));
        }
        list.setSearchText(QString());
    };
    expectEveryWord("as loaded");
    // The renamed one-face file by its title, the collection by its face.
    list.setSearchText(QStringLiteral("quillwort"));
    EXPECT_EQ(rowTitles(list).size(), 2);
    list.setSearchText(QString());

    rename(serif->psName(), QStringLiteral("Quillwort Serif"));
    rename(bold->psName(), QStringLiteral("Renamed Heavy"));
    engine = std::make_unique<FontController>();
    db._loadAllFontsFromDB(engine.get());
    containers = engine->allContainers();
    std::sort(containers.begin(), containers.end(),
              [](const FontContainerPtr &a, const FontContainerPtr &b) { return a->mainFilename() < b->mainFilename(); });
    const FontContainerPtr added = containers.takeLast();
    list.setRootItem(containers, lib.fonts);
    expectEveryWord("after a rename");

    containers.append(added);
    list.setRootItem(containers, lib.fonts);
    expectEveryWord("after an addition");

    // Searched once first, so that the removal compacts folded texts.
    list.setSearchText(QStringLiteral("quillwort"));
    FontContainerList removed;
    for (const FontContainerPtr &container : std::as_const(containers))
        if (container->title().startsWith(QLatin1String("Quillwort")) || container->mainFilename().startsWith(QLatin1String("DejaVuSans-Oblique")))
            removed.append(container);
    ASSERT_EQ(removed.size(), 2);
    list.removeContainersFromRootItem(removed);
    for (const FontContainerPtr &container : std::as_const(removed))
        containers.removeAll(container);
    expectEveryWord("after a removal");
}

// A large source left for another and chosen again keeps the texts its search folded, or was
// folding beside: a search after coming back finds what the plain fold finds. Coming back to
// the same files in another order, or after a comment changed while it was left, the texts
// are folded anew.
TEST(LibraryControllerSearchTest, ASourceChosenAgainSearchesAsFreshlyFolded)
{
    BrowserTestLibrary lib;
    FontController engine;
    const FontContainerList containers = largeLibrary(engine);
    ASSERT_GE(containers.size(), 20000);
    const SpecialSet::Ptr other = SpecialSet::specialSetWithTitle(QStringLiteral("Last Import"), 6);
    FontContainerList reversed = containers;
    std::reverse(reversed.begin(), reversed.end());
    // Every container's comment names its place in the first order (in memory only).
    QString statements;
    for (qsizetype i = 0; i < containers.size(); ++i)
        containers.at(i)->setComment(QStringLiteral("place %1").arg(i), &statements);

    LibraryController list;
    const auto searchMatches = [&](int tag, const QString &word, const FontContainerList &given) {
        list.changeSearchMode(tag);
        const QString selector = LibraryController::searchSelectorForTag(tag);
        // As one phrase, so that the spaces stay in the word.
        list.setSearchText(QLatin1Char('"') + word + QLatin1Char('"'));
        QStringList titles;
        for (const FontBaseContainerPtr &row : list.rows())
            titles.append(row->title());
        EXPECT_EQ(sorted(titles), expectedMatches(given, selector, word)) << qPrintable(selector) << ' '
                                                                          << qPrintable(word);
        list.setSearchText(QString());
    };
    const auto chooseAgain = [&](const FontContainerList &given) {
        list.setRootItem({containers.first()}, other);
        list.setRootItem(FontContainerList(given.cbegin(), given.cend()), lib.fonts);
        QCoreApplication::processEvents();
    };
    list.setRootItem(containers, lib.fonts);
    // The texts folded beside, not searched yet, when the source is left.
    QCoreApplication::processEvents();
    chooseAgain(containers);
    searchMatches(0, QStringLiteral("sans bold"), containers);
    // Folded by a search, then left.
    chooseAgain(containers);
    searchMatches(0, QStringLiteral("serif"), containers);
    // The same files in another order.
    chooseAgain(reversed);
    searchMatches(0, QStringLiteral("oblique"), reversed);
    chooseAgain(reversed);
    searchMatches(0, QStringLiteral("sans"), reversed);
    // Searched by comment, left, a comment changed meanwhile, then chosen again.
    searchMatches(9, QStringLiteral("place 7"), reversed);
    list.setRootItem({containers.first()}, other);
    containers.at(5)->setComment(QStringLiteral("place 7000000"), &statements);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("userCommentChanged"));
    list.setRootItem(FontContainerList(reversed.cbegin(), reversed.cend()), lib.fonts);
    searchMatches(9, QStringLiteral("place 7000000"), reversed);
    list.changeSearchMode(0);
}

// A few rows and faces selected come back with their source, and stay while a search keeps
// their rows, as the walk over every row and face finds them: rows at both ends, faces of
// files of several faces (their rows opened), a row with one of its own faces.
TEST(LibraryControllerSearchTest, AFewSelectedRowsAndFacesComeBackWithTheirSource)
{
    BrowserTestLibrary lib;
    FontController engine;
    const FontContainerList containers = largeLibrary(engine);
    ASSERT_GE(containers.size(), 20000);
    const SpecialSet::Ptr other = SpecialSet::specialSetWithTitle(QStringLiteral("Last Import"), 6);
    LibraryController list;
    list.setRootItem(containers, lib.fonts);
    QCoreApplication::processEvents();

    QList<int> severalFaces;
    for (int row = 0; row < list.rowCount() && severalFaces.size() < 3; ++row)
        if (list.rowCount(list.index(row, 0)) > 1)
            severalFaces.append(row);
    ASSERT_EQ(severalFaces.size(), 3);
    const int last = list.rowCount() - 1;
    const QModelIndex first = list.index(severalFaces[0], 0);
    const QModelIndex second = list.index(severalFaces[1], 0);
    const QModelIndex third = list.index(severalFaces[2], 0);
    const QModelIndexList chosen{list.index(0, 0),       list.index(1, 0, first), list.index(0, 0, second),
                                 list.index(1, 0, second), third,                 list.index(0, 0, third),
                                 list.index(last, 0)};

    // Each selected row by its file, each face by its file and place.
    using Entry = std::pair<const FontBaseContainer *, int>;
    const auto selectedEntries = [&list] {
        QList<Entry> entries;
        for (const QModelIndex &index : list.selectedRows()) {
            const bool face = index.parent().isValid();
            const int row = face ? index.parent().row() : index.row();
            entries.append({list.rows().at(row).get(), face ? index.row() : -1});
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    list.setSelectedRows(chosen);
    const QList<Entry> before = selectedEntries();
    ASSERT_EQ(before.size(), chosen.size());

    list.setRootItem({containers.first()}, other);
    list.setRootItem(containers, lib.fonts);
    QCoreApplication::processEvents();
    EXPECT_EQ(selectedEntries(), before);
    // The rows of the faces are open, and only they.
    for (const int row : {0, severalFaces[0], severalFaces[1], severalFaces[2], last})
        EXPECT_EQ(list.isExpanded(list.index(row, 0)), row != 0 && row != last) << row;

    // A search that keeps some of the rows keeps what is selected in them.
    const QString name = list.rows().at(severalFaces[1])->firstFont()->fullName();
    list.setSearchText(QLatin1Char('"') + name + QLatin1Char('"'));
    QSet<const FontBaseContainer *> shown;
    for (const FontBaseContainerPtr &row : list.rows())
        shown.insert(row.get());
    ASSERT_LT(shown.size(), containers.size());
    QList<Entry> kept;
    for (const Entry &entry : before)
        if (shown.contains(entry.first))
            kept.append(entry);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(selectedEntries(), kept);
    list.setSearchText(QString());
}

// A selection large enough to be gathered in parts leaves the source the objects a row or
// face gives, in row order and each once: its row or face, and the other of a file of one
// face (under a family row, a face's file). Written when the selection is read, and when
// the source is left with it.
TEST(LibraryControllerSearchTest, ALargeSelectionLeavesItsSourceWhatEachRowGives)
{
    BrowserTestLibrary lib;
    FontController engine;
    const FontContainerList containers = largeLibrary(engine);
    ASSERT_GE(containers.size(), 20000);
    const SpecialSet::Ptr other = SpecialSet::specialSetWithTitle(QStringLiteral("Last Import"), 6);
    for (const bool families : {false, true}) {
        SCOPED_TRACE(families ? "families" : "files");
        BrowserTestLibrary::setGrouping(families, false);
        for (const bool byLeaving : {false, true}) {
            SCOPED_TRACE(byLeaving ? "written on leaving" : "written when read");
            LibraryController list;
            list.setRootItem(containers, lib.fonts);
            QCoreApplication::processEvents();
            // Files: nine rows in ten, and the faces of the tenth where it shows several; families
            // (fewer rows of many faces): the faces of nine rows in ten, and the tenth row.
            QModelIndexList chosen;
            QVariantList expected;
            for (int row = 0; row < list.rowCount(); ++row) {
                const QModelIndex index = list.index(row, 0);
                const FontBaseContainerPtr &shown = list.rows().at(row);
                if ((row % 10 == 0) == families) {
                    chosen.append(index);
                    expected.append(Browser::variantForRow(shown));
                    if (shown->type() == FontObjectTypeContainer && shown->count() == 1)
                        expected.append(Browser::variantForFace(shown->firstFont()));
                    continue;
                }
                for (int face = 0; face < list.rowCount(index); ++face) {
                    chosen.append(list.index(face, 0, index));
                    const FontPtr &font = shown->fonts().at(face);
                    expected.append(Browser::variantForFace(font));
                    if (shown->type() == FontObjectTypeGroupingRow && font->container()->count() == 1)
                        expected.append(Browser::variantForRow(font->container()));
                }
            }
            ASSERT_GE(chosen.size(), 20000);
            list.setSelectedRows(chosen);
            if (byLeaving)
                list.setRootItem({containers.first()}, other);
            else
                list.selectedFonts();
            const QVariantList remembered = lib.fonts->selectedObjects();
            ASSERT_EQ(remembered.size(), expected.size());
            EXPECT_TRUE(remembered == expected);
        }
    }
    BrowserTestLibrary::setGrouping(false, false);
}

} // namespace librarycontroller_search_test
