// Feeds arbitrary bytes to the import of a print template file: the file is read as the
// import window lists it, then every template it holds is imported into a fresh store.
#include "additions/userdefaults.h"
#include "fuzzapp.h"
#include "fuzzsupport.h"
#include "fuzztarget.h"
#include "print/printconfiguration.h"

TYPARIUM_FUZZ_TARGET(printtemplate)
{
    FuzzSupport::ensureApplication();
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    const QString path = QString::fromStdString(
        folder.write("import.tpxprinttempl", fontfile::ByteSpan(data, size)));
    UserDefaults defaults(QString::fromStdString(folder.path() + "/templates.plist"));
    PrintConfig::TemplateStore store(defaults);
    QString error;
    QStringList titles;
    for (const auto &entry : store.entriesOfFile(path, &error))
        titles.append(entry.title);
    for (const QString &title : store.importTemplates(path, titles, &error))
        store.configuration(title);
    return 0;
}
