// Feeds arbitrary bytes to the import of a font store download as its zip archive; what it
// unpacks is thrown away again.
#include "activation/fontcontroller.h"
#include "fuzzapp.h"
#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <QDir>

TYPARIUM_FUZZ_TARGET(storeimport)
{
    FuzzSupport::ensureApplication();
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    const std::string archive = folder.write("Download.zip", fontfile::ByteSpan(data, size));
    QString error;
    const QString unpacked = FontController::sharedController().importZipedFontFromStore(
        QString::fromStdString(archive), &error);
    if (!unpacked.isEmpty())
        QDir(unpacked).removeRecursively();
    return 0;
}
