// The folder of search metadata files and its re-indexing.
#include "activation/fontcontroller.h"

#include "activation/importupdatetarget.h"
#include "library/fontcontainer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

// The one place where the engine has a container write its search metadata file.
void writeSearchMetadataFile(const FontContainer &container)
{
    container._createSpotlightFile();
}

namespace {

// The desktop's file indexer, when one is installed; without one nothing indexes.
void runDesktopIndexer(const QString &folder)
{
    const QString tracker = QStandardPaths::findExecutable(QStringLiteral("tracker3"));
    if (!tracker.isEmpty()) {
        QProcess::startDetached(tracker, {QStringLiteral("index"), folder});
        return;
    }
    for (const char *name : {"balooctl6", "balooctl"}) {
        const QString baloo = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!baloo.isEmpty()) {
            QProcess::startDetached(baloo, {QStringLiteral("index"), folder});
            return;
        }
    }
}

} // namespace

void FontController::reindexForSpotlight(const std::function<void()> &done)
{
    if (_metadataCacheFolder.isEmpty())
        return;
    QDir(_metadataCacheFolder).removeRecursively();
    QDir().mkpath(_metadataCacheFolder);
    for (const FontContainerPtr &container : allContainers())
        if (!container->isOnServer())
            writeSearchMetadataFile(*container);
    runDesktopIndexer(_metadataCacheFolder);
    if (done)
        EngineBridge::onMainThread(done, false);
}
