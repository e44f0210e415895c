// Feeds arbitrary bytes to the checks a configuration backup and a full backup pass before
// they change anything; the first byte picks one: the database of a configuration, its
// preferences, or a full backup's archive restored into a folder of its own.
#include "additions/userdefaults.h"
#include "fuzzapp.h"
#include "fuzzsupport.h"
#include "fuzztarget.h"
#include "library/dbcontroller.h"
#include "sets/configurationimport.h"
#include "shell/backupcontroller.h"

#include <atomic>

TYPARIUM_FUZZ_TARGET(configuration)
{
    FuzzSupport::ensureLibrary();
    const FuzzSupport::Input input(data, size);
    const fontfile::ByteSpan bytes = input.part(0, 1);
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    switch (input.selector() % 3) {
    case 0: {
        const std::string path = folder.write("Some.tpxconfig/FontDatabase.db", bytes);
        ConfigurationImport::checkDatabase(QString::fromStdString(path));
        break;
    }
    case 1: {
        const QVariant incoming = UserDefaults::propertyListFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
        const QVariantMap importable = ConfigurationImport::importablePreferences(incoming.toMap());
        ConfigurationImport::preferencesForNextStart({}, importable);
        break;
    }
    case 2: {
        const std::string archive = folder.write("backup.zip", bytes);
        const std::atomic_bool stop{false};
        BackupController::sharedController().restoreBackupNow(
            QString::fromStdString(archive), QString::fromStdString(folder.path() + "/restored"),
            stop);
        break;
    }
    }
    return 0;
}
