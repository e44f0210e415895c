#pragma once

// The synthetic library of the benchmarks: the real fonts of the corpus imported once, then
// cloned row by row (unique paths and PostScript names, 3 faces per container) into library
// databases of any size.
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/dbschema.h"
#include "library/fontcontainer.h"
#include "privatehome.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

// The corpus through the real import, once, into the shared library database.
inline void importCorpus()
{
    DBController &db = DBController::sharedController();
    db.checkIfIsFirstStart();
    if (db.transactionIsRunning())
        db.commitTransaction();
    db.beginTransaction();
    const char *corpus = std::getenv("TYPARIUM_FONT_CORPUS");
    QDirIterator it(QString::fromUtf8(corpus && *corpus ? corpus : TYPARIUM_FONT_CORPUS),
                    {"*.ttf", "*.otf", "*.ttc", "*.pfb", "*.woff"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        if (auto pure = PureFontController::sharedController().pureContainerForPath(path))
            FontContainer::containerWithPureContainer(*pure, false, false);
    }
    db.commitTransaction();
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
            insertContainer.bind(3, source.value(2) + QStringLiteral(".%1").arg(id));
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
