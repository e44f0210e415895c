/*
 * Prepares a library for import tests, feeds files to the engine and reads back the results.
 * ImportTestLibrary has to exist while an import runs, since it hands the shared engine its source
 * list root and takes it away again on destruction. The helpers then check an import from two
 * sides: rows in the shared database, and paths with digests on disk.
 */
#pragma once

#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "library/prompt.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include "additions/fileadditions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "scriptedprompt.h"


// The source list's root with its "Sets" group, handed to the engine.
struct ImportTestLibrary
{
    SpecialSet::Ptr root = SpecialSet::specialSetWithTitle(QString(), -1);
    SpecialSet::Ptr sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);

    ImportTestLibrary()
    {
        // The shared library is created first, before the engine is given a root.
        createdSharedLibrary();
        root->addSpecialSet(sets);
        FontController::sharedController().setSourceListRoot(root);
    }
    ~ImportTestLibrary() { FontController::sharedController().setSourceListRoot(nullptr); }
};

inline SqlRows rowsOf(const QString &sql)
{
    SqlRows rows;
    DBController::sharedController().queryRows(sql, &rows);
    return rows;
}

// A missing row or a value that is not a number also reads as 0.
inline int countOf(const QString &sql) { return rowsOf(sql).value(0).value(0).toInt(); }

// Copies the folder's tree (files only) under `target`.
inline int copyTree(const QString &source, const QString &target)
{
    int copied = 0;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString to = target + '/' + QDir(source).relativeFilePath(path);
        QDir().mkpath(QFileInfo(to).path());
        // An existing target is not overwritten and not counted, so the result can be lower than
        // the number of source files.
        if (QFile::copy(path, to))
            ++copied;
    }
    return copied;
}

inline QString fixturePath(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

// Every file below the folder with a digest of its bytes, to tell copies from moves.
inline QMap<QString, QByteArray> filesWithDigests(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A file that cannot be opened still gets an entry, with the digest of empty input.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        files.insert(path, hash.result());
    }
    return files;
}

// Copies the fixtures into the folder and imports it through the engine.
inline void importFixtureCopies(const QString &folder, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        QFile::copy(fixturePath(name), folder + QLatin1Char('/') + QString::fromLatin1(name));
    FontController::ImportArguments args;
    args.folders = {folder};
    FontController::sharedController()._importFontsInThreadWithArgs(args);
}
