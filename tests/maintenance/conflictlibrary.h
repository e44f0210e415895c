/*
 * Builds a font library on disk whose fonts conflict or have lost their files, and runs conflict
 * scans against it to the end. The constructor copies fixture fonts into separate folders, imports
 * them from there and only then moves or deletes files, so that the library's records fall out of
 * step with the disk. The two scan helpers set the kind, start the scan and wait for it before
 * they read the result.
 */
#pragma once

#include "../activation/importtestsupport.h"

#include "maintenance/conflictcontroller.h"

#include <QDir>
#include <QFile>

// A library in the private HOME: one font imported three times, one PostScript name active
// twice, a file moved away after its import and a suitcase whose printer file went missing.
struct ConflictLibrary
{
    // Declared first, so it is constructed before work reads the home path and destroyed after the
    // containers below.
    ImportTestLibrary library;
    QString work = QDir::homePath() + QStringLiteral("/fontwork");
    FontContainerList triple;
    FontContainerList activeTwice;
    FontContainerPtr moved;
    QString movedTo;
    FontContainerPtr damaged;

    // Returns the path of the copy. QFile::copy neither creates folders nor overwrites, so the
    // folder is made first and each target has to be new.
    QString copy(const QString &fixture, const QString &to)
    {
        const QString target = work + '/' + to;
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(fixturePath(fixture.toUtf8().constData()), target)) << target.toStdString();
        return target;
    }

    ConflictLibrary()
    {
        for (const char *folder : {"a", "b", "c"})
            triple.append(importFile(copy("TypariumTest-Regular.ttf",
                                          QStringLiteral("%1/TypariumTest-Regular.ttf").arg(folder))));
        activeTwice.append(importFile(copy("TypariumSans-Bold.otf", "p/TypariumSans-Bold.otf"), true));
        activeTwice.append(importFile(copy("TypariumSans-Bold.pfb", "q/TypariumSans-Bold.pfb"), true));
        moved = importFile(copy("TypariumPair.ttc", "m/TypariumPair.ttc"));
        movedTo = work + QStringLiteral("/elsewhere/TypariumPair.ttc");
        QDir().mkpath(QFileInfo(movedTo).path());
        EXPECT_TRUE(QFile::rename(moved->path(), movedTo));
        // Lies beside the suitcase during the import and is deleted afterwards, so the loss
        // happens to a font already in the library.
        copy("macps-macbinary/TyparSanBol", "s/TyparSanBol");
        damaged = importFile(copy("macps-macbinary/TypariumSans.bin", "s/TypariumSans.bin"));
        EXPECT_TRUE(QFile::remove(work + "/s/TyparSanBol"));
        for (const FontContainerPtr &c : triple + activeTwice + FontContainerList{moved, damaged})
            EXPECT_TRUE(c) << "fixture import failed";
    }
};

inline ConflictScan::GroupList scanGroups(ConflictController &controller, int kind)
{
    controller.changeConflictType(kind);
    EXPECT_TRUE(controller.startScan());
    controller.waitForScan();
    return controller.groups();
}

inline FontContainerList scanContainers(ConflictController &controller, int kind)
{
    controller.changeConflictType(kind);
    EXPECT_TRUE(controller.startScan());
    controller.waitForScan();
    return controller.containers();
}
