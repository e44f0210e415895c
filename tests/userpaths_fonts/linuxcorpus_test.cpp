// The corpus in the running application, as a user whose fonts these are meets it: copies
// of the Type 1 programs of Debian's URW package (".t1" with AFM, and the X11 PFB copies)
// activated for every program and seen by fc-list; the packages of the corpus (a colour emoji face,
// Japanese faces, a bitmap font as ".otb" and as X11 ".pcf.gz") imported as folders, with a
// report line for each file not read, the Japanese faces fontconfig gives Japanese stored
// with it, the emoji face with the emoji it draws, and the bitmap faces with their languages.
#include "importpaths.h"

#include "library/languagedatabase.h"
#include "platform/paths.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QDirIterator>
#include <QSet>

#include <algorithm>

namespace linuxcorpus_test {

namespace {

using namespace ImportPaths;
using RunningApp::runApplication;

// A user who keeps copies of Debian's Type 1 fonts beside the system's: each copy is imported
// as a font of its own, and activated beside the system's; other questions are answered with
// their first button ("Activate" before many activations).
struct KeepBothPrompt : RecordingPrompt
{
    ImportAnswer importQuestion(const ImportQuestion &question) override
    {
        ImportAnswer answer;
        answer.choice = question.kind == ImportQuestionKind::SameFont ? 3 : question.preselected;
        answer.forThisImport = true;
        return answer;
    }
    int alert(const QString &title, const QString &message, const QStringList &buttons,
              Style style) override
    {
        RecordingPrompt::alert(title, message, buttons, style);
        return std::max<int>(0, int(buttons.indexOf(QStringLiteral("Activate Anyway"))));
    }
};

QString sortedList(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list.join(QLatin1Char(' '));
}

QStringList filesBelow(const QString &folder, const QStringList &patterns)
{
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The PostScript name fontconfig reads from each file.
QSet<QString> postScriptNamesOf(const QStringList &files)
{
    QProcess process;
    process.start(QStringLiteral("fc-query"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%{postscriptname}\\n")} + files);
    EXPECT_TRUE(process.waitForFinished(120000));
    const QStringList names = QString::fromUtf8(process.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(names.cbegin(), names.cend());
}

} // namespace

TEST(UserPathsLinuxCorpus, TheCorpusIsImportedActivatedAndReportedAsOtherProgramsSeeIt)
{
    // Debian's Type 1 programs, copied to the user's folders: under the system folder they
    // are the system's, active already.
    const QString type1 = QDir::homePath() + QStringLiteral("/Type 1");
    const QString corpus = QString::fromStdString(TestPaths::fontCorpus());
    const QStringList urw = filesBelow(corpus + QStringLiteral("/type1/urw-base35"),
                                       {QStringLiteral("*.t1"), QStringLiteral("*.afm")});
    const QStringList x11 = filesBelow(corpus + QStringLiteral("/X11/Type1"), {QStringLiteral("*.pfb")});
    ASSERT_GE(urw.size(), 70) << "fonts-urw-base35 (scripts/install-deps.sh installs it)";
    ASSERT_GE(x11.size(), 35);
    for (const auto &[name, files] : {std::pair{QStringLiteral("urw"), urw}, {QStringLiteral("x11"), x11}}) {
        QDir().mkpath(type1 + QLatin1Char('/') + name);
        for (const QString &file : files)
            ASSERT_TRUE(QFile::copy(file, type1 + QLatin1Char('/') + name + QLatin1Char('/')
                                              + QFileInfo(file).fileName()));
    }
    QStringList packages;
    for (const std::string &package : TestPaths::corpusPackages()) {
        ASSERT_FALSE(TestPaths::unpackedPackage(package).empty());
        packages << QString::fromStdString(package);
    }
    const QString packagesRoot =
        QFileInfo(QString::fromStdString(TestPaths::unpackedPackage(TestPaths::corpusPackages().front())))
            .absolutePath() + QStringLiteral("/..");

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        KeepBothPrompt prompt;

        // Each set of Type 1 programs activated for every program, and deactivated.
        for (const QString &name : {QStringLiteral("urw"), QStringLiteral("x11")}) {
            SCOPED_TRACE(name.toStdString());
            const QStringList programs =
                filesBelow(type1 + QLatin1Char('/') + name, {QStringLiteral("*.t1"), QStringLiteral("*.pfb")});
            importChosenInPanel(frame, type1, {name});
            const QString report = importReport();
            EXPECT_TRUE(report.contains(QStringLiteral("%1 PostScript fonts").arg(programs.size())))
                << report.toStdString();
            switchAllShown(frame, true);
            const QMap<QString, QString> active = activatedForOtherPrograms();
            EXPECT_EQ(sortedList(QSet<QString>(active.keyBegin(), active.keyEnd())),
                      sortedList(postScriptNamesOf(programs)));
            // The AFM of each ".t1" lies beside its link.
            for (const QString &link : active) {
                if (name == QLatin1String("urw")) {
                    EXPECT_TRUE(QFileInfo::exists(QFileInfo(link).path() + QLatin1Char('/')
                                                  + QFileInfo(link).completeBaseName()
                                                  + QStringLiteral(".afm")))
                        << link.toStdString();
                }
            }
            switchAllShown(frame, false);
            EXPECT_TRUE(activatedForOtherPrograms().isEmpty());
        }

        // The packages, folder by folder.
        importChosenInPanel(frame, QDir::cleanPath(packagesRoot), packages);
        const QString report = importReport();
        const QString packagesFolder = QDir::cleanPath(packagesRoot);
        // Every X11 bitmap file has its line, with why.
        const QStringList pcf = filesBelow(packagesFolder, {QStringLiteral("*.pcf.gz")});
        ASSERT_GT(pcf.size(), 200);
        for (const QString &file : pcf)
            EXPECT_TRUE(report.contains(file + QStringLiteral(": Compressed bitmap fonts of this kind "
                                                              "(PCF.GZ) are not read.")))
                << file.toStdString();

        // The Japanese faces: those fontconfig gives Japanese have it.
        const int japanese = LanguageDatabase::languageIdForCode(QStringLiteral("ja"));
        const QStringList ipa = filesBelow(packagesFolder, {QStringLiteral("*.ttf")});
        int japaneseFaces = 0;
        for (const QString &file : ipa) {
            QProcess query;
            query.start(QStringLiteral("fc-query"), {QStringLiteral("-f"), QStringLiteral("%{lang}"), file});
            query.waitForFinished(60000);
            if (!QString::fromUtf8(query.readAllStandardOutput()).split(QLatin1Char('|')).contains(QStringLiteral("ja")))
                continue;
            for (const QSet<int> &face : storedLanguages(file)) {
                EXPECT_TRUE(face.contains(japanese)) << file.toStdString();
                ++japaneseFaces;
            }
        }
        EXPECT_GE(japaneseFaces, 2);

        // The colour emoji face has the emoji fontconfig gives it.
        const QStringList emoji = filesBelow(packagesFolder, {QStringLiteral("NotoColorEmoji.ttf")});
        ASSERT_EQ(emoji.size(), 1);
        for (const QSet<int> &face : storedLanguages(emoji.first()))
            EXPECT_TRUE(face.contains(LanguageDatabase::languageIdForCode(QStringLiteral("und-zsye"))));

        // The bitmap faces are read, and draw the Latin alphabets.
        const QStringList otb = filesBelow(packagesFolder, {QStringLiteral("*.otb")});
        ASSERT_GE(otb.size(), 3);
        for (const QString &file : otb)
            for (const QSet<int> &face : storedLanguages(file))
                EXPECT_TRUE(face.contains(LanguageDatabase::languageIdForCode(QStringLiteral("en"))))
                    << file.toStdString();
    });
}

} // namespace linuxcorpus_test
