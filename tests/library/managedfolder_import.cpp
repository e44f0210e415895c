/*
 * Reads a font file from disk, wraps it in a library container and registers that with the shared
 * FontController, and also copies fixture files into place for tests.
 */
#include "activation/fontcontroller.h"
#include "additions/fileadditions.h"
#include "fontfile/purecontainer.h"
#include "library/fontcontainer.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

std::unique_ptr<PureContainer> readPureForFilesTest(const QString &path);

FontContainerPtr importFileForFilesTest(const QString &path)
{
    std::unique_ptr<PureContainer> pure = readPureForFilesTest(path);
    if (!pure)
        return nullptr;
    FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false);
    // Registration comes last, so a path that gives no pure container returns null before the
    // controller's shared state is touched.
    FontController::sharedController()._addContainerToGlobalVariables(container);
    return container;
}

void copyFixtureForFilesTest(const char *name, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(FileManager::copyItemAtPath(QString::fromStdString(TestPaths::fixture(name)),
                                            target))
        << name;
}
