#pragma once

// The synthetic library of the benchmarks: the real fonts of the corpus imported once, then
// cloned row by row (unique paths and PostScript names, 3 faces per container) into library
// databases of any size. Every clone's path is a file of its own (a hard link of the corpus
// file, or a symbolic link across file systems), so the library finds, reads and activates it.
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/fontlanguagecontroller.h"
#include "library/dbschema.h"
#include "library/fontcontainer.h"
#include "corpus.h"
#include "privatehome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace SyntheticLibrary {

inline QTemporaryDir *workDir = nullptr;
inline SqlRows realContainers; // rows of the corpus import, in column order
inline SqlRows realFonts;
inline std::map<int, QString> libraries; // container count -> database file

// The corpus through the real import, once, into the shared library database. With
// `analysed`, the languages and features of its faces are written too, as the work that
// follows a real import writes them: a library cloned from it is one whose files were all
// analysed long ago, as a user's library of many faces is.
inline void importCorpus(bool analysed = false)
{
    FontContainerList imported;
    DBController &db = DBController::sharedController();
    db.checkIfIsFirstStart();
    if (db.transactionIsRunning())
        db.commitTransaction();
    db.beginTransaction();
    for (const QString &folder : Corpus::folders()) {
        QDirIterator it(folder, {"*.ttf", "*.otf", "*.ttc", "*.otc", "*.pfb", "*.pfa", "*.t1", "*.woff"},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const std::string path = it.next().toStdString();
            if (auto pure = PureFontController::sharedController().pureContainerForPath(path))
                if (FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false))
                    imported.append(container);
        }
    }
    db.commitTransaction();
    if (analysed)
        FontLanguageController::sharedController().updateSupportedLanguageIdsAndOpentypeFeaturesForLibraryContainers(
            imported);
    db.queryRows(QStringLiteral("SELECT * FROM containers ORDER BY containerID;"), &realContainers);
    db.queryRows(QStringLiteral("SELECT * FROM fonts ORDER BY containerID;"), &realFonts);
}

inline QVariant value(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Texts each row gets its own of. Copyrights and licences are filled where the corpus has
// none: a bought font always carries both.
inline const QStringList kVariedContainerTexts{"familyName", "copyrigth", "version", "trademark",
                                               "description", "manufacturer", "designer",
                                               "license", "windowsFamily"};
inline const QStringList kVariedFontTexts{"fullName", "familyName", "uniqueName"};

inline QStringList columnNames(sqlite3 *db, const char *table)
{
    SqlRows rows;
    Sql::query(db, QStringLiteral("PRAGMA table_info(%1);").arg(QLatin1String(table)), {}, &rows);
    QStringList names;
    for (const QStringList &row : std::as_const(rows))
        names.append(row.value(1));
    return names;
}

inline QString variedText(const QString &column, const QString &text, const QString &tag)
{
    if (!text.isEmpty())
        return text + QStringLiteral(" (") + tag + QLatin1Char(')');
    if (column == QLatin1String("copyrigth"))
        return QStringLiteral("Copyright (c) 2024 Synthetic Type Foundry %1. All rights reserved.")
            .arg(tag);
    if (column == QLatin1String("license"))
        return QStringLiteral("This font software is licensed to customer %1 for use on up to "
                              "five computers of one organisation; redistribution, embedding "
                              "in applications and conversion are not permitted.").arg(tag);
    return text;
}

// Links `target` to `real`: a hard link where both share a file system, else a symbolic one.
inline bool linkFile(const QString &real, const QString &target)
{
    const QByteArray from = QFile::encodeName(real), to = QFile::encodeName(target);
    struct stat existing{};
    if (::lstat(to.constData(), &existing) == 0)
        return true; // made for a library of another size
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EXDEV && errno != EPERM && errno != EMLINK)
        return false;
    return ::symlink(from.constData(), to.constData()) == 0;
}

// The clone's own file: <work>/fonts/<id / 1000>/<id>/<the corpus file's name>, so that the
// extension (and the format read from it) stays. The companions of a multi-file font (its
// metrics beside a Type 1 outline) are linked with it.
inline QString clonedFile(const QString &real, int id)
{
    const QFileInfo info(real);
    const QString folder = workDir->filePath(QStringLiteral("fonts/%1/%2").arg(id / 1000).arg(id));
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + info.fileName();
    if (!linkFile(real, target)) {
        std::fprintf(stderr, "cannot link %s to %s\n", qPrintable(real), qPrintable(target));
        std::exit(1);
    }
    if (info.suffix().compare(QLatin1String("pfb"), Qt::CaseInsensitive) == 0
        || info.suffix().compare(QLatin1String("pfa"), Qt::CaseInsensitive) == 0
        || info.suffix().compare(QLatin1String("t1"), Qt::CaseInsensitive) == 0) {
        const QStringList companions = info.dir().entryList(
            {info.completeBaseName() + QStringLiteral(".*")}, QDir::Files);
        for (const QString &name : companions)
            if (name != info.fileName())
                linkFile(info.dir().filePath(name), folder + QLatin1Char('/') + name);
    }
    return target;
}

inline QString makeLibrary(int containerCount)
{
    const QString path = workDir->filePath(QStringLiteral("library-%1.tpxdb").arg(containerCount));
    QFile::remove(path);
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateContainers));
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateFonts));
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateSetContainers));
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateLastImported));
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateSmartGroupRules));
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateIndexes));
    Sql::execute(db, QStringLiteral("BEGIN;"));
    const QStringList containerColumns = columnNames(db, "containers");
    const QStringList fontColumns = columnNames(db, "fonts");
    {
        SqlStatement insertContainer(db, QStringLiteral("INSERT INTO containers VALUES (?%1);")
                                             .arg(QStringLiteral(", ?").repeated(41)));
        SqlStatement insertFont(db, QStringLiteral("INSERT INTO fonts VALUES (?%1);")
                                        .arg(QStringLiteral(", ?").repeated(19)));
        for (int i = 0; i < containerCount; ++i) {
            const QStringList &source = realContainers.at(i % realContainers.size());
            insertContainer.reset();
            insertContainer.clearBindings();
            for (int column = 0; column < 42; ++column)
                insertContainer.bind(column + 1, value(source.value(column)));
            const int id = i + 1;
            insertContainer.bind(1, qint64(id));
            insertContainer.bind(3, clonedFile(source.value(2), id));
            // A clone is the user's font, in the user's folder, whatever the corpus file was.
            for (const char *name : {"isInSystemFolder", "isSystemFont"})
                if (const qsizetype column = containerColumns.indexOf(QLatin1String(name)); column >= 0)
                    insertContainer.bind(int(column) + 1, qint64(0));
            const QString tag = QString::number(id);
            for (const QString &name : kVariedContainerTexts)
                if (const qsizetype column = containerColumns.indexOf(name); column >= 0)
                    insertContainer.bind(int(column) + 1,
                                         variedText(name, source.value(column), tag));
            insertContainer.step();
            for (int face = 0; face < 3; ++face) {
                const QStringList &f = realFonts.at((i * 3 + face) % realFonts.size());
                insertFont.reset();
                insertFont.clearBindings();
                for (int column = 0; column < 20; ++column)
                    insertFont.bind(column + 1, value(f.value(column)));
                insertFont.bind(1, qint64(id));
                insertFont.bind(3, f.value(2) + QStringLiteral("-%1-%2").arg(id).arg(face));
                const QString faceTag = QStringLiteral("%1-%2").arg(id).arg(face);
                for (const QString &name : kVariedFontTexts)
                    if (const qsizetype column = fontColumns.indexOf(name); column >= 0)
                        insertFont.bind(int(column) + 1,
                                        variedText(name, f.value(column), faceTag));
                insertFont.step();
            }
        }
    }
    Sql::execute(db, QStringLiteral("COMMIT;"));
    sqlite3_close(db);
    return path;
}

// A library as users have one: the corpus cloned file by file with the faces each file really
// holds (families of several faces from one file or a few, collections of ten faces and more,
// Type 1 programs beside their metrics), round after round until it holds `faces` faces; or,
// with `oneFaceFiles`, only the files of one face, 150,000 files for 150,000 faces. The faces of
// a family keep one family name within a round, so grouping makes families of the corpus's
// sizes. The first 100 containers are the last import (a small source beside "Fonts").
struct Shape {
    bool oneFaceFiles = false;
    int faces = 150000;
    QString name() const { return oneFaceFiles ? QStringLiteral("one-face files") : QStringLiteral("families"); }
};

struct MadeLibrary {
    QString path;
    qint64 containers = 0;
    qint64 faces = 0;
    qint64 collections = 0;   // containers of more than one face
    qint64 type1 = 0;         // Type 1 programs with their metrics
};

inline MadeLibrary makeShapedLibrary(const Shape &shape)
{
    MadeLibrary made;
    made.path = workDir->filePath(QStringLiteral("library-%1-%2.tpxdb")
                                      .arg(shape.oneFaceFiles ? QStringLiteral("single") : QStringLiteral("families"))
                                      .arg(shape.faces));
    QFile::remove(made.path);
    // The corpus's faces by their container.
    std::map<QString, std::vector<int>> facesOf;
    for (int row = 0; row < realFonts.size(); ++row)
        facesOf[realFonts.at(row).value(0)].push_back(row);
    std::vector<int> eligible;
    for (int row = 0; row < realContainers.size(); ++row) {
        const auto it = facesOf.find(realContainers.at(row).value(0));
        if (it == facesOf.end() || (shape.oneFaceFiles && it->second.size() != 1))
            continue;
        eligible.push_back(row);
    }
    if (eligible.empty()) {
        std::fprintf(stderr, "the corpus has no containers for the library\n");
        std::exit(1);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(made.path.toUtf8().constData(), &db);
    for (const char *statement : {DBSchema::kCreateContainers, DBSchema::kCreateFonts, DBSchema::kCreateSetContainers,
                                  DBSchema::kCreateLastImported, DBSchema::kCreateSmartGroupRules})
        Sql::execute(db, QString::fromLatin1(statement));
    Sql::execute(db, QString::fromLatin1(DBSchema::kCreateIndexes));
    Sql::execute(db, QStringLiteral("BEGIN;"));
    const QStringList containerColumns = columnNames(db, "containers");
    const QStringList fontColumns = columnNames(db, "fonts");
    const qsizetype containerFamily = containerColumns.indexOf(QLatin1String("familyName"));
    const qsizetype containerWindowsFamily = containerColumns.indexOf(QLatin1String("windowsFamily"));
    const qsizetype fontFamily = fontColumns.indexOf(QLatin1String("familyName"));
    // Type 1 programs read with their metrics beside them: the two PostScript formats.
    const qsizetype format = containerColumns.indexOf(QLatin1String("format"));
    {
        SqlStatement insertContainer(db, QStringLiteral("INSERT INTO containers VALUES (?%1);")
                                             .arg(QStringLiteral(", ?").repeated(containerColumns.size() - 1)));
        SqlStatement insertFont(db, QStringLiteral("INSERT INTO fonts VALUES (?%1);")
                                        .arg(QStringLiteral(", ?").repeated(fontColumns.size() - 1)));
        SqlStatement insertLast(db, QStringLiteral("INSERT INTO lastImported VALUES (?);"));
        int id = 0;
        for (int round = 0; made.faces < shape.faces; ++round) {
            const QString roundTag = QString::number(round + 1);
            for (size_t e = 0; e < eligible.size() && made.faces < shape.faces; ++e) {
                const QStringList &source = realContainers.at(eligible[e]);
                const std::vector<int> &faces = facesOf[source.value(0)];
                ++id;
                insertContainer.reset();
                insertContainer.clearBindings();
                for (int column = 0; column < containerColumns.size(); ++column)
                    insertContainer.bind(column + 1, value(source.value(column)));
                insertContainer.bind(1, qint64(id));
                insertContainer.bind(3, clonedFile(source.value(2), id));
                for (const char *name : {"isInSystemFolder", "isSystemFont"})
                    if (const qsizetype column = containerColumns.indexOf(QLatin1String(name)); column >= 0)
                        insertContainer.bind(int(column) + 1, qint64(0));
                const QString tag = QString::number(id);
                for (const QString &name : kVariedContainerTexts)
                    if (const qsizetype column = containerColumns.indexOf(name); column >= 0)
                        insertContainer.bind(int(column) + 1, variedText(name, source.value(column), tag));
                // The family is the round's: a family's files stay one family.
                for (const qsizetype column : {containerFamily, containerWindowsFamily})
                    if (column >= 0)
                        insertContainer.bind(int(column) + 1, variedText(QString(), source.value(column), roundTag));
                insertContainer.step();
                if (id <= 100) {
                    insertLast.reset();
                    insertLast.bind(1, qint64(id));
                    insertLast.step();
                }
                ++made.containers;
                made.collections += faces.size() > 1 ? 1 : 0;
                made.type1 += format >= 0 && (source.value(format).toInt() == 2 || source.value(format).toInt() == 9) ? 1 : 0;
                for (size_t face = 0; face < faces.size(); ++face) {
                    const QStringList &f = realFonts.at(faces[face]);
                    insertFont.reset();
                    insertFont.clearBindings();
                    for (int column = 0; column < fontColumns.size(); ++column)
                        insertFont.bind(column + 1, value(f.value(column)));
                    insertFont.bind(1, qint64(id));
                    insertFont.bind(3, f.value(2) + QStringLiteral("-%1-%2").arg(id).arg(face));
                    const QString faceTag = QStringLiteral("%1-%2").arg(id).arg(face);
                    for (const QString &name : kVariedFontTexts)
                        if (const qsizetype column = fontColumns.indexOf(name); column >= 0)
                            insertFont.bind(int(column) + 1, variedText(name, f.value(column), faceTag));
                    if (fontFamily >= 0)
                        insertFont.bind(int(fontFamily) + 1, variedText(QString(), f.value(fontFamily), roundTag));
                    insertFont.step();
                    ++made.faces;
                }
            }
        }
    }
    Sql::execute(db, QStringLiteral("COMMIT;"));
    sqlite3_close(db);
    return made;
}

inline const QString &library(int containerCount)
{
    auto it = libraries.find(containerCount);
    if (it == libraries.end())
        it = libraries.emplace(containerCount, makeLibrary(containerCount)).first;
    return it->second;
}

// A private HOME for the run (the library database and preferences live under it).
inline void useHome(QTemporaryDir &home)
{
    workDir = &home;
    usePrivateHome(home.path());
}

// The main of a benchmark over synthetic libraries: a private home, the corpus imported,
// then every benchmark; `prepare` runs once the application object exists.
// Counts the runs that ended in an error, such as a failed check of the benchmark's own.
class ErrorCountingReporter : public benchmark::ConsoleReporter
{
public:
    int errors = 0;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred)
                ++errors;
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs the selected benchmarks; non-zero when any of them failed a check.
inline int runBenchmarksFailingOnErrors()
{
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.errors > 0)
        std::fprintf(stderr, "%d benchmark run(s) failed their checks\n", reporter.errors);
    return reporter.errors > 0 ? 1 : 0;
}

inline int runOverSyntheticLibraries(int argc, char **argv, const std::function<void()> &prepare = {})
{
    QTemporaryDir home;
    useHome(home);
    QCoreApplication app(argc, argv);
    if (prepare)
        prepare();
    importCorpus();
    std::printf("corpus: %lld containers, %lld faces cloned into the synthetic libraries\n",
                static_cast<long long>(realContainers.size()),
                static_cast<long long>(realFonts.size()));
    benchmark::Initialize(&argc, argv);
    const int result = runBenchmarksFailingOnErrors();
    benchmark::Shutdown();
    return result;
}

} // namespace SyntheticLibrary
