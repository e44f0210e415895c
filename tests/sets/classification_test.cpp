/*
 * Runs the shared classification controller against a test font library and a local store peer,
 * then compares its lists, the database rows, the tags of the faces and the alerts. Deleting an
 * own entry is tried with both answers of a scripted prompt. The web update meets a full reply, a
 * hang-up, a held request and a body that is no property list. The controller outlives each test,
 * so every test reloads it from its own library first. Updates finish through a signal, so the
 * tests run an event loop to see them end.
 */
#include "setstestlibrary.h"
#include "eventloop.h"

#include "../peers/storepeer.h"

#include "library/prompt.h"
#include "platform/paths.h"
#include "sets/classificationcontroller.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrlQuery>

#include <cstdlib>

namespace classification_test {

namespace {

// Answers questions from a script and keeps what was asked.
class RecordingPrompt : public Prompt
{
public:
    // Taken from the front, one for each alert. An empty list answers 0, which is "Don't Delete"
    // in the removal question.
    QList<int> answers;
    QStringList titles;
    QStringList messages;
    int alert(const QString &title, const QString &message, const QStringList &,
              Style) override
    {
        titles.append(title);
        messages.append(message);
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
};

// Installs the prompt for the length of a test. The member exists before the constructor body
// runs, and the destructor clears the pointer even when a failed ASSERT leaves the test early.
struct PromptGuard
{
    RecordingPrompt prompt;
    PromptGuard() { Prompt::setCurrent(&prompt); }
    ~PromptGuard() { Prompt::setCurrent(nullptr); }
};

// Null when no font has the name, so callers assert before they use the result.
FontPtr face(const QString &psName)
{
    for (const FontPtr &font : EngineAccess::current().allFonts())
        if (font->psName() == psName)
            return font;
    return nullptr;
}

// The column is put into the text because an SQL placeholder can only stand for a value; it has to
// be a real column name. With no matching row the result is an empty text.
QString storedTags(const QString &column, const QString &psName)
{
    return SetsTestLibrary::rows(QStringLiteral("SELECT %1 FROM fonts WHERE psName = ?;").arg(column),
                                 {psName})
        .value(0)
        .value(0);
}

// An empty entry when the id is missing; its name then reads as an empty text and the comparison
// fails instead of crashing.
QVariantMap entryWithId(const ClassificationList &list, quint32 id)
{
    for (const ClassificationEntry &entry : list)
        if (entry.value(QStringLiteral("id")).toUInt() == id)
            return entry;
    return {};
}

// The application's resources with the store address pointing at the peer. Must run before
// anything reads the configuration.
void useStoreAt(const QString &url)
{
    const QString source = Paths::resourcesDirectory();
    const QString target = QString::fromStdString(ScopedTestHome().root()) + QStringLiteral("/res");
    QDir().mkpath(target);
    // Everything but the configuration is taken over as it is. QFile::copy never overwrites, so
    // files already in the target stay.
    for (const QString &name : QDir(source).entryList(QDir::Files))
        if (name != QLatin1String("config.plist"))
            QFile::copy(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name);
    QFile config(target + QStringLiteral("/config.plist"));
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    // StoreURL is the only key, so any other setting is absent for code that reads this
    // configuration.
    config.write(UserDefaults::xmlDataFromPropertyList(QVariantMap{{QStringLiteral("StoreURL"), url}}));
    // Closed before the variable is set, so the text is on disk when the first reader opens it.
    config.close();
    setenv("TYPARIUM_RESOURCES_DIR", QFile::encodeName(target).constData(), 1);
}

// True when the end signal came, false after 20 seconds. The signal is connected after the update
// has started, so this relies on the update ending from the event loop and not inside the call
// that starts it. The timer is bound to the loop and goes away with it.
bool waitForEnd(ClassificationController &controller)
{
    QEventLoop loop;
    QObject::connect(&controller, &ClassificationController::classificationUpdateEnded, &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

// Lets events run for a fixed time, for places where the test expects that nothing happens.
void processEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(Classification, RemovingACustomEntryAsksOnlyWhenAssignedAndUntagsOnConsent)
{
    SetsTestLibrary library;
    PromptGuard guard;
    ClassificationController &controller = ClassificationController::sharedController();
    controller.reload(DBController::sharedController());
    const ClassificationEntry unused = controller.addCustomEntryForClassificationType(1);
    const ClassificationEntry used = controller.addCustomEntryForClassificationType(1);
    // Ids of own entries start at 10000 and count up, which keeps them clear of the maker's small
    // numbers.
    EXPECT_EQ(unused.value("id").toUInt(), 10000u);
    EXPECT_EQ(used.value("id").toUInt(), 10001u);
    EXPECT_EQ(used.value("name").toString(), QStringLiteral("New Usage 2"));

    const FontPtr font = face(QStringLiteral("TypariumTest-Regular"));
    ASSERT_TRUE(font);
    QString update;
    // Changes the face in memory and hands the matching SQL back through the pointer; the stored
    // row changes only when that SQL is run below.
    font->setIsTagged(Font::TagUsages, true, 10001, &update);
    font->setIsTagged(Font::TagUsages, true, 7, &update);
    ASSERT_TRUE(DBController::sharedController().executeSqlQueryByAddingTransaction(update));
    // 10001 is the own entry and 7 the maker's "Web"; the text holds names, not ids.
    EXPECT_EQ(font->taggingUsagesAsString(), QStringLiteral("New Usage 2, Web"));

    // Nobody carries it: no question.
    EXPECT_TRUE(controller.removeCustomEntry(unused, 1));
    EXPECT_TRUE(guard.prompt.messages.isEmpty());

    // "Don't Delete" keeps everything.
    guard.prompt.answers = {0};
    EXPECT_FALSE(controller.removeCustomEntry(used, 1));
    // Exactly one question by now, so neither the removal of the unused entry nor a repeat of this
    // one added another.
    ASSERT_EQ(guard.prompt.messages.size(), 1);
    EXPECT_EQ(guard.prompt.titles.first(), QStringLiteral("Warning"));
    EXPECT_TRUE(guard.prompt.messages.first().startsWith(
        QStringLiteral("You are about to delete a custom usage which")));
    EXPECT_TRUE(font->isClassifiedWithNumber(Font::TagUsages, 10001));
    EXPECT_EQ(library.rows(QStringLiteral("SELECT name FROM tagging_usages WHERE usageID = 10001;"))
                  .size(), 1);

    guard.prompt.answers = {1};
    EXPECT_TRUE(controller.removeCustomEntry(used, 1));
    EXPECT_FALSE(font->isClassifiedWithNumber(Font::TagUsages, 10001));
    // Only 10001 is taken out of the stored list; the maker's tag beside it stays.
    EXPECT_EQ(storedTags(QStringLiteral("taggingUsages"), font->psName()), QStringLiteral("7"));
    // No own entry is left: 10000 went without a question, 10001 after the consent.
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM tagging_usages WHERE usageID >= 10000;"))
                    .isEmpty());
    EXPECT_TRUE(controller.customListForClassificationType(1).isEmpty());
}

TEST(Classification, WebUpdateMergesTheMakersListsAndRetagsTheFaces)
{
    StorePeer peer;
    ASSERT_TRUE(peer.isListening());
    useStoreAt(peer.url());
    SetsTestLibrary library;
    PromptGuard guard;
    ClassificationController &controller = ClassificationController::sharedController();
    controller.reload(DBController::sharedController());

    const FontPtr font = face(QStringLiteral("TypariumTest-Regular"));
    const FontPtr other = face(QStringLiteral("TypariumSans-Bold"));
    ASSERT_TRUE(font && other);
    const quint32 custom = controller.addCustomEntryForClassificationType(1).value("id").toUInt();
    QString update;
    // Two maker tags and the own one. The reply below drops 1 and 2 from the list, so this face
    // shows what happens to each kind.
    font->setIsTagged(Font::TagUsages, true, QSet<int>{1, 2, int(custom)}, &update);
    other->setIsTagged(Font::TagUsages, true, 4, &update);
    ASSERT_TRUE(DBController::sharedController().executeSqlQueryByAddingTransaction(update));

    // Maker id 3 keeps its local id under a new name, 40 is new, the others are dropped;
    // "themes" is empty and "categories" missing, so those two stay as they are.
    const QVariantMap reply{
        {QStringLiteral("usages"),
         QVariantList{QVariantMap{{"id", 3}, {"name", "Showings"}},
                      QVariantMap{{"id", 40}, {"name", "Apps"}}}},
        {QStringLiteral("themes"), QVariantList{}},
        {QStringLiteral("fonts"),
         QVariantList{QVariantMap{{"postScriptName", "TypariumTest-Regular"}, {"usages", "3 40 99"}},
                      QVariantMap{{"postScriptName", "TypariumSans-Bold"}, {"usages", "99"}}}}};
    peer.setReply(UserDefaults::xmlDataFromPropertyList(reply));
    const int themesBefore = int(controller.velmoraListForClassificationType(2).size());

    // The first face is given twice to show that its name is sent once. The type -1 asks for all
    // three lists.
    controller.updateClassificationForFonts({font, other, font}, -1);
    // While an update runs this is the type it was started with; 0 means that none is running.
    EXPECT_EQ(controller.runningClassificationType(), -1);
    ASSERT_TRUE(waitForEnd(controller));
    EXPECT_EQ(controller.runningClassificationType(), 0);

    ASSERT_EQ(peer.requests().size(), 1);
    const StorePeer::Request &request = peer.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/typarium/");
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("Typarium/"));
    // The platform comes from the configuration, which this test program does not load.
    EXPECT_TRUE(request.body.startsWith("request=402&platform=")) << request.body.constData();
    EXPECT_TRUE(request.body.contains("&version=")) << request.body.constData();
    const QUrlQuery form(QString::fromLatin1(request.body));
    EXPECT_EQ(form.queryItemValue("data[listUsages]"), "1");
    EXPECT_EQ(form.queryItemValue("data[listThemes]"), "1");
    EXPECT_EQ(form.queryItemValue("data[listCategories]"), "1");
    const QString names = form.queryItemValue("data[fonts]", QUrl::FullyDecoded);
    // Both orders are accepted, as the order of the names is not part of what is checked.
    EXPECT_TRUE(names == "TypariumTest-Regular,TypariumSans-Bold"
                || names == "TypariumSans-Bold,TypariumTest-Regular") << names.toStdString();
    // Looks at the raw body: even the hyphen of the name is sent percent-encoded, which the
    // decoded form above can't show.
    EXPECT_TRUE(request.body.contains("TypariumTest%2DRegular"));

    // Usages: the merged list, in memory and in the table.
    const ClassificationList &usages = controller.velmoraListForClassificationType(1);
    ASSERT_EQ(usages.size(), 2);
    // The list is sorted by name, so "Apps" comes first although its id is the larger one.
    EXPECT_EQ(usages[0].value("name").toString(), QStringLiteral("Apps"));
    EXPECT_EQ(usages[0].value("id").toUInt(), 13u); // after the largest local id, 12
    EXPECT_EQ(entryWithId(usages, 3).value("name").toString(), QStringLiteral("Showings"));
    const SqlRows rows = library.rows(
        QStringLiteral("SELECT usageID, velmoraID, name FROM tagging_usages WHERE isVelmora = 1 "
                       "ORDER BY usageID;"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"3", "3", "Showings"}));
    // Columns are local id, maker id, name: maker id 40 was given the local id 13, and faces are
    // tagged with 13.
    EXPECT_EQ(rows[1], (QStringList{"13", "40", "Apps"}));

    // The face lost its old maker tags, kept its own one and got the new ones.
    EXPECT_EQ(font->taggingUsages(), (QSet<int>{3, 13, int(custom)}));
    const QStringList stored = storedTags(QStringLiteral("taggingUsages"), font->psName())
                                   .split(' ');
    // Compared as sets, because the order of ids in the stored text doesn't matter.
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()),
              (QSet<QString>{"3", "13", QString::number(custom)}));
    // Only unknown maker ids for the other face: its tags stay.
    EXPECT_EQ(other->taggingUsages(), QSet<int>{4});

    // Themes (empty) and categories (missing) each warned with the raw reply and stayed.
    EXPECT_EQ(guard.prompt.titles, (QStringList{"Warning", "Warning"}));
    EXPECT_TRUE(guard.prompt.messages.value(0).startsWith("No classification info found:\n\n<?xml"));
    EXPECT_EQ(int(controller.velmoraListForClassificationType(2).size()), themesBefore);
}

TEST(Classification, WebUpdateWithoutFacesAndAfterFailures)
{
    StorePeer peer;
    ASSERT_TRUE(peer.isListening());
    useStoreAt(peer.url());
    SetsTestLibrary library;
    PromptGuard guard;
    ClassificationController &controller = ClassificationController::sharedController();
    controller.reload(DBController::sharedController());
    // A copy by value, so the later comparisons don't hold the list against itself.
    const ClassificationList categoriesBefore = controller.velmoraListForClassificationType(3);

    // A peer that hangs up: the error alert, nothing changes.
    peer.setMode(StorePeer::Mode::HangUp);
    controller.updateClassificationForFonts({}, 3);
    ASSERT_TRUE(waitForEnd(controller));
    // One alert only, even if the network layer tried twice.
    ASSERT_EQ(guard.prompt.titles, QStringList{"Error"});
    EXPECT_TRUE(guard.prompt.messages.first().startsWith(
        "It is not possible to retrieve Classification information"));
    EXPECT_EQ(controller.velmoraListForClassificationType(3), categoriesBefore);
    // No faces: no font field, only the category list asked for. (The network layer may
    // retry once after a hang-up.)
    ASSERT_GE(peer.requests().size(), 1);
    const QUrlQuery form(QString::fromLatin1(peer.requests().first().body));
    EXPECT_FALSE(form.hasQueryItem("data[fonts]"));
    EXPECT_EQ(form.queryItemValue("data[listUsages]"), "0");
    EXPECT_EQ(form.queryItemValue("data[listCategories]"), "1");

    // A held request: a second start is refused, cancelling ends the first quietly.
    guard.prompt.titles.clear();
    peer.setMode(StorePeer::Mode::Hold);
    // Remembered instead of assumed, since the hang-up may have left one or two requests.
    const qsizetype sent = peer.requests().size();
    controller.updateClassificationForFonts({}, 1);
    // Waits until the peer really holds the request, so the second start below meets an update in
    // progress.
    ASSERT_TRUE(turnEventLoopUntil([&] { return peer.requests().size() != sent; }));
    controller.updateClassificationForFonts({}, 2);
    ASSERT_EQ(guard.prompt.titles, QStringList{"Error"});
    EXPECT_TRUE(guard.prompt.messages.last().contains("already in progress"));
    // The refused start asked for type 2; the type of the running update is untouched.
    EXPECT_EQ(controller.runningClassificationType(), 1);
    controller.cancelProgress();
    EXPECT_EQ(controller.runningClassificationType(), 0);
    // Gives a late answer or error of the cancelled request time to arrive; the number of alerts
    // must still be one.
    processEventsFor(50);
    EXPECT_EQ(guard.prompt.titles.size(), 1);

    // A reply that is no property list counts as an empty one: a warning, nothing changes.
    peer.setMode(StorePeer::Mode::Answer);
    peer.setReply("<html>busy</html>", 503);
    controller.updateClassificationForFonts({}, 3);
    ASSERT_TRUE(waitForEnd(controller));
    EXPECT_EQ(guard.prompt.titles.last(), QStringLiteral("Warning"));
    // The status 503 leads to no error alert. The body is judged alone, and the warning shows it
    // as it was received.
    EXPECT_EQ(guard.prompt.messages.last(), "No classification info found:\n\n<html>busy</html>");
    EXPECT_EQ(controller.velmoraListForClassificationType(3), categoriesBefore);
}

} // namespace classification_test
