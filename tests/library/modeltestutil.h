#pragma once

#include "activation/fontcontroller.h"
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The shared library database of this test process (under its private HOME), created fresh.
inline DBController &createdSharedLibrary()
{
    DBController &db = DBController::sharedController();
    const DBController::FirstStartResult result = db.checkIfIsFirstStart();
    EXPECT_NE(result.road, DBController::FirstStartResult::Refused)
        << result.alertMessage.toStdString();
    if (db.transactionIsRunning()) // the setup assistant's transaction, which the shell commits
        db.commitTransaction();
    return db;
}

// Runs the sqlite3 command-line tool on the file; its output lines.
inline QStringList sqliteLines(const QString &databasePath, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {databasePath, sql});
    process.waitForFinished(30000);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        ADD_FAILURE() << "sqlite3: " << errors.toStdString();
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Imports one file through the parse-record constructor; null when the reader refuses it.
inline FontContainerPtr importFile(const QString &path, bool isActive = false)
{
    std::unique_ptr<PureContainer> pure =
        PureFontController::sharedController().pureContainerForPath(path.toStdString());
    if (!pure)
        return nullptr;
    FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, isActive, false);
    FontController::sharedController()._addContainerToGlobalVariables(container);
    return container;
}

// Every font file of the folder, sorted.
inline QStringList fontFilesUnder(const QString &folder)
{
    static const QStringList patterns{"*.ttf", "*.otf", "*.ttc", "*.otc", "*.pfb",
                                      "*.woff", "*.woff2", "*.eot", "*.svg", "*.dfont"};
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}
