// Another font manager's library opened in Typarium (from the file manager or the command
// line): its fonts would stay where that manager keeps them, so Typarium asks first, and
// imports its sets as sets only when the user goes on.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "additions/userdefaults.h"
#include "library/fontcontainer.h"
#include "library/prompt.h"
#include "shell/widgets/applicationdelegate.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace import_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

// Answers the copy-or-proceed question with the button titled `answer` and keeps what it asked.
struct AnsweringPrompt : Prompt
{
    // Puts itself in place as the prompt the application asks, and the destructor takes it out
    // again, so it must be alive for the whole run whose questions it answers.
    explicit AnsweringPrompt(QString answer) : answer(std::move(answer)) { Prompt::setCurrent(this); }
    ~AnsweringPrompt() override { Prompt::setCurrent(nullptr); }
    int alert(const QString &title, const QString &message, const QStringList &buttons, Style) override
    {
        // Title and message are joined into one string, so a check on the start of an entry covers
        // both, as in "Warning: You're about to...".
        asked << title + QStringLiteral(": ") + message;
        // indexOf gives -1 when no button has that title; max turns this into 0, so an alert with
        // other buttons, such as a lone OK, gets its first one.
        return std::max(0, int(buttons.indexOf(answer)));
    }
    QString answer;
    QStringList asked;
};

// Returns void because the ASSERT macros leave the function with a plain return.
void makeDatabase(const QString &path, const QString &sql)
{
    // SQLite creates a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    // One call runs all the statements in the string, in order. The error text stays null on
    // success, hence the fallback.
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_close(db);
}

bool libraryHolds(const QString &path)
{
    return bool(FontController::sharedController().containerForPath(path));
}

} // namespace

TEST(UserPathsShell, AnotherManagersLibraryIsImportedOnlyAfterTheQuestionAboutItsFonts)
{
    const QString home = QDir::homePath();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool managed = defaults.boolForKey(QStringLiteral("manageFonts"));
    // A guard rather than a last line, so that the setting is put back also when an ASSERT leaves
    // the test early.
    const auto restore = qScopeGuard([&] { defaults.setBool(managed, QStringLiteral("manageFonts")); });
    const struct
    {
        const char *font;
        QString library;
        QString schema; // %1: the font's path
        const char *question;
    } cases[] = {
        {"TypariumSans-Bold.otf", home + QStringLiteral("/FontAgent/FontAgent.db3"),
         QStringLiteral("CREATE TABLE sets (id TEXT, set_displayName TEXT);"
                        "CREATE TABLE fonts (id TEXT, font_path TEXT);"
                        "CREATE TABLE rel (childid TEXT, childtype INTEGER, parentID TEXT, parentType INTEGER);"
                        "INSERT INTO sets VALUES ('r', '__ROOT__'), ('s1', 'Clients');"
                        "INSERT INTO fonts VALUES ('f1', '%1');"
                        "INSERT INTO rel VALUES ('f1', 1, 's1', 2), ('s1', 2, 'r', 2);"),
         "You're about to import fonts from the FontAgent Pro Font directory."},
        {"TypariumMark-Regular.ttf", home + QStringLiteral("/Vault/Suitcase Fusion.fontvault"),
         QStringLiteral("CREATE TABLE FontSet (id INTEGER, parentSet_id INTEGER, name TEXT, type INTEGER);"
                        "CREATE TABLE AssetFile (id INTEGER, local_path TEXT, isObfuscated INTEGER, "
                        "isSuitcaseFile INTEGER, deleted INTEGER, serverAssignedUuid TEXT);"
                        "CREATE TABLE FontFaceFile (FontFace_id INTEGER, AssetFile_id INTEGER);"
                        "CREATE TABLE FontFaceSet (FontFace_id INTEGER, FontSet_id INTEGER);"
                        "INSERT INTO FontSet VALUES (1, NULL, 'Vault Clients', 0);"
                        "INSERT INTO AssetFile VALUES (10, '%1', 0, 1, 0, '');"
                        "INSERT INTO FontFaceFile VALUES (100, 10);"
                        "INSERT INTO FontFaceSet VALUES (100, 1);"),
         "You're about to import fonts from the Extensis Suitcase Font Vault."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        const QString font = copyInto(home + QStringLiteral("/Kept by another manager"), c.font);
        // A .fontvault is a folder with its database inside, while the other library is the
        // database file itself. The application is given c.library in both cases.
        const QString database = c.library.endsWith(QLatin1String(".fontvault"))
                                     ? c.library + QStringLiteral("/SuitcaseFusion.db")
                                     : c.library;
        // Made once for both answers: a second run of the same CREATE TABLE statements on this
        // file would fail.
        makeDatabase(database, c.schema.arg(font));
        // Cancel comes first because its check needs a library that does not hold the font yet;
        // after Proceed it would be there already.
        for (const QString &answer : {QStringLiteral("Cancel"), QStringLiteral("Proceed")}) {
            // In place before the application starts, since the library is opened at the start. A
            // new one for each answer begins with an empty list.
            AnsweringPrompt prompt(answer);
            // Fonts are referenced where they lie, not copied into the font folder.
            defaults.setBool(false, QStringLiteral("manageFonts"));
            runApplication({c.library}, [&](ApplicationDelegate &delegate) {
                // Also ends when the font arrives without a question, so that this case fails at
                // the check of the list below instead of waiting for the time limit.
                ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty() || libraryHolds(font); }));
                // The question may come before any import has run. Without this wait, the font
                // could be missing after Cancel merely because it was looked for too early.
                waitForImports();
                ASSERT_FALSE(prompt.asked.isEmpty());
                EXPECT_TRUE(prompt.asked.first().startsWith(QStringLiteral("Warning: ") + QLatin1String(c.question)))
                    << prompt.asked.first().toStdString();
                // Cancel leaves the library as it was; Proceed imports the fonts in place, in
                // the other manager's sets.
                EXPECT_EQ(libraryHolds(font), answer == QLatin1String("Proceed"));
                const QString set = c.library.endsWith(QLatin1String(".fontvault")) ? QStringLiteral("Vault Clients")
                                                                                    : QStringLiteral("Clients");
                // The set names are those the SQL above inserts, so a row with that name shows
                // that the set was imported along with its font.
                EXPECT_EQ(rowShowing(delegate.mainWindow()->sourceView(), set).isValid(),
                          answer == QLatin1String("Proceed"));
            });
        }
    }
}

} // namespace import_roads_test
