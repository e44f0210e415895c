#pragma once

#include <QString>
#include <QVariantMap>

// Reads the libraries of two other font managers (a Suitcase Fusion vault, a FontAgent
// database) read-only and gives their set structure with the font paths in each, in the
// tree shape the import takes for a scanned folder: {"TITLE", "SUB_ITEMS", "CONTENT"}.
// Copies, moves and activates nothing.
class MigrationTool
{
public:
    static MigrationTool &sharedController();

    bool isExtensisSuitcaseMigratableFile(const QString &path) const;
    bool isFontAgentMigratableFile(const QString &path) const;
    bool isMigratableFile(const QString &path) const;

    // The tree and the number of distinct font paths in it; an empty map when nothing can
    // be read.
    QVariantMap folderStructureWithFontPathsForFilesInMigratableFile(const QString &path,
                                                                    int *numberOfFilesToImport) const;

private:
    MigrationTool() = default;
    QVariantMap suitcaseStructure(const QString &vault, int *count) const;
    QVariantMap fontAgentStructure(const QString &database, int *count) const;
};
