#include "additions/fileadditions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace uniquepaths_test {

using namespace FileManager;

// Names come from fonts and users: a "%1" in them must survive numbering untouched.
TEST(UniquePaths, NamesHoldingPercentSignsAreNumberedVerbatim)
{
    QTemporaryDir dir;
    const struct
    {
        QString name;
        QString (*unique)(const QString &);
        QString expected;
    } cases[] = {
        {"Serif %1", nonexistingPathForFolder, "Serif %1 2"},
        {"%2 Sans.ttf", validPathForFile, "%2 Sans2.ttf"},
        {"%1.%2", validPathForFile, "%12.%2"},
        {"100% %1.otf", validPathFromPath, "100% %1.otf 2"},
        {"%1 %2", validZipPathFromPath, "%1 %2 2.zip"},
    };
    for (const auto &c : cases) {
        // Taken: the name itself and, for archives, its first candidate.
        QDir().mkpath(dir.filePath(c.name));
        QDir().mkpath(dir.filePath(c.name + ".zip"));
        EXPECT_EQ(c.unique(dir.filePath(c.name)), dir.filePath(c.expected)) << c.name.toStdString();
    }
}

} // namespace uniquepaths_test
