/*
 * Pins down the helpers that work on selections and lists: the combined activity of several
 * library objects, filtering by class, mapping with a selector, adding without duplicates, and
 * comparing maps by one key. Small fake objects with fixed answers stand in for the library, so
 * each expected value follows from the numbers in the test. Null strings and null pointers count
 * as absent for most of the adding and mapping helpers, and order of first appearance is kept
 * wherever a list is made unique.
 */
#include "library/collectionadditions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace collectionadditions_test {

namespace {

// A library object whose answers are fixed by its constructor. The state is 1 for active, 0 for
// inactive and -1 for partly active. By default it can be switched and is no system font.
class TestObject : public LibraryObject
{
public:
    TestObject(int state, bool switchable = true, bool system = false)
        : m_state(state), m_switchable(switchable), m_system(system)
    {
    }
    int type() const override { return FontObjectTypeContainer; }
    int stateForContainerActivity() const override
    {
        // Counts the calls, so a test can show that an object was never asked.
        ++asked;
        return m_state;
    }
    bool canActivateOrDeactivateContainedFonts(bool = true) const override { return m_switchable; }
    bool isSystemFont() const override { return m_system; }

    // Mutable because the counting happens in a const method.
    mutable int asked = 0;

private:
    int m_state;
    bool m_switchable;
    bool m_system;
};

// Behaves exactly like its base and exists only to be a different class for the removal by kind.
class OtherObject : public TestObject
{
public:
    using TestObject::TestObject;
};

// Makes ordinary switchable objects, one for each state, in the given order.
LibrarySelection selectionOf(std::initializer_list<int> states)
{
    LibrarySelection selection;
    for (const int state : states)
        selection.append(std::make_shared<TestObject>(state));
    return selection;
}

} // namespace

TEST(CollectionAdditions, ActivityStateOfSelections)
{
    struct Case { std::initializer_list<int> states; int expected; };
    // Equal states give that state, differing ones give -1, and a single -1 makes the whole
    // selection mixed. An empty selection counts as inactive.
    const Case cases[] = {{{1, 1}, 1},  {{0, 0}, 0},     {{1, 0}, -1}, {{-1}, -1},
                          {{}, 0},      {{0, 1, 1}, -1}, {{1, -1}, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(stateForContainerActivity(selectionOf(c.states)), c.expected);

    // The answer is known at the second element: the third is not asked.
    const auto last = std::make_shared<TestObject>(1);
    LibrarySelection selection = selectionOf({1, 0});
    // The first two objects, 1 and 0, already settle the answer as -1.
    selection.append(last);
    EXPECT_EQ(stateForContainerActivity(selection), -1);
    EXPECT_EQ(last->asked, 0);

    EXPECT_EQ(typeOfSelection(selection), 100);
}

TEST(CollectionAdditions, ActivationAbilitiesOfSelections)
{
    const LibrarySelection allActive = {std::make_shared<TestObject>(1),
                                        std::make_shared<TestObject>(1)};
    // Nothing is left to activate when every object is at 1.
    EXPECT_FALSE(canActivateContainedFonts(allActive));
    EXPECT_TRUE(canDeactivateContainedFonts(allActive));
    EXPECT_TRUE(canActivateOrDeactivateContainedFonts(allActive));

    // System fonts may be activated but never deactivated. The second object is only partly
    // active, so there is still something to activate.
    const LibrarySelection systemOnly = {std::make_shared<TestObject>(1, true, true),
                                         std::make_shared<TestObject>(-1, true, true)};
    EXPECT_FALSE(canDeactivateContainedFonts(systemOnly));
    EXPECT_TRUE(canActivateContainedFonts(systemOnly));

    // With states 0 and 1 both directions would be possible, so only the missing permission can
    // explain the three refusals.
    const LibrarySelection locked = {std::make_shared<TestObject>(0, false),
                                     std::make_shared<TestObject>(1, false)};
    EXPECT_FALSE(canActivateOrDeactivateContainedFonts(locked));
    EXPECT_FALSE(canActivateContainedFonts(locked));
    EXPECT_FALSE(canDeactivateContainedFonts(locked));

    const LibrarySelection inactive = {std::make_shared<TestObject>(0)};
    EXPECT_TRUE(canActivateContainedFonts(inactive));
    EXPECT_FALSE(canDeactivateContainedFonts(inactive));

    // An empty selection has state 0 like an inactive one, yet offers no action at all.
    const LibrarySelection empty;
    EXPECT_FALSE(canActivateOrDeactivateContainedFonts(empty));
    EXPECT_FALSE(canActivateContainedFonts(empty));
    EXPECT_FALSE(canDeactivateContainedFonts(empty));
}

TEST(CollectionAdditions, RemoveObjectsOfAKind)
{
    LibrarySelection selection = {std::make_shared<TestObject>(0), std::make_shared<OtherObject>(1),
                                  std::make_shared<TestObject>(-1)};
    // Only the middle object is of this class. Objects of the base class stay, and the order of
    // the rest is kept, so the one with state -1 moves to index 1.
    removeObjectsWithKindOfClass<OtherObject>(selection);
    ASSERT_EQ(selection.size(), 2);
    EXPECT_EQ(selection[1]->stateForContainerActivity(), -1);
    removeObjectsWithKindOfClass<TestObject>(selection);
    EXPECT_TRUE(selection.isEmpty());
}

TEST(CollectionAdditions, ResultsFromSelector)
{
    const QList<int> numbers = {1, 2, 3, 2, 4, 1};
    // An empty optional means no result for this element, and it leaves no gap in the list. The
    // numbers 2, 2 and 4 give 1, 1 and 2; the unique version drops the second 1.
    auto evenHalf = [](int n) -> std::optional<int> {
        return n % 2 == 0 ? std::optional<int>(n / 2) : std::nullopt;
    };
    EXPECT_EQ(resultsFromSelector(numbers, evenHalf), (QList<int>{1, 1, 2}));
    EXPECT_EQ(uniqueResultsFromSelector(numbers, evenHalf), (QList<int>{1, 2}));

    // A null string is treated like an empty optional, so the 3 disappears from the result.
    auto name = [](int n) { return n == 3 ? QString() : QString::number(n); };
    EXPECT_EQ(resultsFromSelector(numbers, name),
              (QList<QString>{"1", "2", "2", "4", "1"}));

    const LibrarySelection objects = {std::make_shared<TestObject>(1), nullptr,
                                      std::make_shared<TestObject>(0)};
    // Hands each pointer through unchanged, which leaves the null entry of the list as the one to
    // be dropped.
    auto same = [](const std::shared_ptr<LibraryObject> &o) { return o; };
    EXPECT_EQ(resultsFromSelector(objects, same).size(), 2);
}

TEST(CollectionAdditions, ReverseInPlace)
{
    // Pairs of input and expected result. Odd lengths keep their middle element, and lists of one
    // or no elements stay as they are.
    const QList<QList<int>> cases[] = {{{1, 2, 3}, {3, 2, 1}},
                                       {{1, 2, 3, 4}, {4, 3, 2, 1}},
                                       {{7}, {7}},
                                       {{}, {}}};
    for (const auto &c : cases) {
        // A copy, because reverse() changes the list it is given.
        QList<int> list = c[0];
        reverse(list);
        EXPECT_EQ(list, c[1]);
    }
}

TEST(CollectionAdditions, AddingWithoutDuplicatesOrNulls)
{
    QList<QString> list = {"b"};
    // Duplicates within the added list count too: the first "a" is appended, the second is already
    // there, and "b" was there from the start.
    addObjectsIfNotContained(list, QList<QString>{"a", "a", "b"});
    EXPECT_EQ(list, (QList<QString>{"b", "a"}));

    addObjectIfNotContained(list, QString("a"));
    // A null string is ignored and does not become an entry.
    addObjectIfNotContained(list, QString());
    addObjectIfNotContained(list, QString("c"));
    EXPECT_EQ(list, (QList<QString>{"b", "a", "c"}));

    addObjectIfNotNil(list, QString());
    // This variant only guards against null. The second "a" is accepted, which makes four entries.
    addObjectIfNotNil(list, QString("a"));
    EXPECT_EQ(list.size(), 4);

    QSet<QString> set;
    addObjectIfNotNil(set, QString());
    addObjectIfNotNil(set, QString("x"));
    EXPECT_EQ(set, QSet<QString>{"x"});

    QList<int *> pointers;
    int value = 1;
    addObjectIfNotNil(pointers, static_cast<int *>(nullptr));
    addObjectIfNotNil(pointers, &value);
    EXPECT_EQ(pointers.size(), 1);

    QList<QString> indexed = {"x"};
    // The set serves as an index of the list. The caller keeps both, and they must hold the same
    // values when the function is called, since membership is looked up in the set.
    QSet<QString> present = {"x"};
    // The return value tells whether the object was appended.
    EXPECT_FALSE(addObjectIfNotContainedInSet(indexed, QString("x"), present));
    EXPECT_TRUE(addObjectIfNotContainedInSet(indexed, QString("y"), present));
    // Only the first "z" is new: "y" came in above, the second "z" is a repeat, and the null
    // string is skipped. List and set grow together.
    addObjectsIfNotContainedInSet(indexed, QStringList{"z", "y", "z", QString()}, present);
    EXPECT_EQ(indexed, (QList<QString>{"x", "y", "z"}));
    EXPECT_EQ(present, (QSet<QString>{"x", "y", "z"}));
}

// Library-sized lists: the hash index keeps these linear (a quadratic version would take
// minutes here).
TEST(CollectionAdditions, LibrarySizedListsStayUnique)
{
    constexpr int count = 100000;
    QList<QString> existing;
    QList<QString> incoming;
    for (int i = 0; i < count; ++i) {
        // The existing paths carry the even numbers up to 199998, the incoming ones all numbers up
        // to 99999. Half of the incoming paths are therefore already present.
        existing.append(QStringLiteral("/fonts/%1.ttf").arg(i * 2));
        incoming.append(QStringLiteral("/fonts/%1.ttf").arg(i));
    }
    QList<QString> list = existing;
    addObjectsIfNotContained(list, incoming);
    // 100000 existing paths plus the 50000 odd ones make 150000. The first new one, number 1,
    // lands directly behind the existing entries.
    EXPECT_EQ(list.size(), count + count / 2);
    EXPECT_EQ(list[count], QStringLiteral("/fonts/1.ttf"));

    // The ordered set must reach the same list, in the same order, when the paths are added one at
    // a time.
    OrderedSet<QString> ordered(existing);
    for (const QString &path : incoming)
        ordered.addObjectIfNotContained(path);
    EXPECT_EQ(ordered.list(), list);
    EXPECT_TRUE(ordered.contains(QStringLiteral("/fonts/3.ttf")));
    // Removal reports success and has to clear the lookup as well as the list, or contains() would
    // still find the path.
    EXPECT_TRUE(ordered.remove(QStringLiteral("/fonts/0.ttf")));
    EXPECT_FALSE(ordered.contains(QStringLiteral("/fonts/0.ttf")));
    EXPECT_EQ(ordered.size(), list.size() - 1);
}

TEST(CollectionAdditions, ValuesOfSubdictionaries)
{
    const QList<QVariantMap> rules = {
        {{"app", "Editor"}, {"font", "Times"}},
        {{"app", "Mail"}},
        {{"font", "Times"}},
        {{"app", "Editor"}},
        {{"app", 5}},
        {{"app", "5"}},
    };
    // Each value appears once, in order of first appearance, and maps without the key are passed
    // over. The number 5 and the text "5" remain two values.
    const QVariantList apps = objectsContainedInSubdictionariesForKey(rules, "app");
    EXPECT_EQ(apps, (QVariantList{"Editor", "Mail", 5, "5"}));
    EXPECT_EQ(objectsContainedInSubdictionariesForKey(rules, "font"), QVariantList{"Times"});
    EXPECT_TRUE(objectsContainedInSubdictionariesForKey(rules, "none").isEmpty());
}

TEST(CollectionAdditions, MapComparators)
{
    // The two maps differ in case and in number length on purpose. Compared as plain text, "10"
    // would come before "9"; here numbers count by value and case is ignored.
    const QVariantMap app9 = {{"app", "App 9"}, {"font", "b"}, {"ignore", "1"}};
    const QVariantMap app10 = {{"app", "app 10"}, {"font", "A"}, {"ignore", "0"}};
    EXPECT_EQ(compareAscUsingAppKey(app9, app10), -1);
    // The descending versions turn the sign round, so app 10 comes before App 9.
    EXPECT_EQ(compareDescUsingAppKey(app10, app9), -1);
    EXPECT_EQ(compareAscUsingFontKey(app10, app9), -1);
    EXPECT_EQ(compareDescUsingFontKey(app10, app9), 1);
    EXPECT_EQ(compareAscUsingIgnoreKey(app10, app9), -1);
    EXPECT_EQ(compareDescUsingIgnoreKey(app10, app9), 1);
    EXPECT_EQ(compareAscUsingAppKey(app9, app9), 0);
    EXPECT_EQ(compareDescUsingAppKey(app9, app9), 0);
    EXPECT_EQ(compareAscUsingAppKey(app9, QVariantMap()), 1); // a missing value is empty

    // Only the file name at the end of the path decides, giving 2, 9, 10. Sorting by whole paths
    // would put the one in /a first.
    QList<QVariantMap> documents = {{{"path", "/z/Doc 10.pdf"}},
                                    {{"path", "/a/doc 9.pdf"}},
                                    {{"path", "/m/Doc 2.pdf"}}};
    // std::sort needs a strict order, so equal names must yield false; hence the comparison with <
    // 0.
    std::sort(documents.begin(), documents.end(),
              [](const QVariantMap &a, const QVariantMap &b) { return compareUsingPathKey(a, b) < 0; });
    EXPECT_EQ(documents[0].value("path"), "/m/Doc 2.pdf");
    EXPECT_EQ(documents[2].value("path"), "/z/Doc 10.pdf");

    EXPECT_EQ(compareUsingNameKey({{"name", "Serif 2"}}, {{"name", "serif 12"}}), -1);
}

} // namespace collectionadditions_test
