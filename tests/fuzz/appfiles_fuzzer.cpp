// Feeds arbitrary bytes to the readers of the files the application writes and reads back;
// the first byte picks one: a file bookmark, the language database, the index of an
// activation folder, or the fontconfig file of the font manager.
#include "fuzzapp.h"
#include "fuzzsupport.h"
#include "fuzztarget.h"
#include "library/filebookmark.h"
#include "library/fontlanguagecontroller.h"
#include "platform/activationfolder.h"
#include "platform/fontmanager.h"
#include "platform/paths.h"

#include <QDir>

TYPARIUM_FUZZ_TARGET(appfiles)
{
    FuzzSupport::ensureApplication();
    const FuzzSupport::Input input(data, size);
    const fontfile::ByteSpan bytes = input.part(0, 1);
    const QByteArray content = QByteArray::fromRawData(
        reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    switch (input.selector() % 4) {
    case 0:
        if (const auto bookmark = FileBookmark::fromData(content))
            bookmark->resolvedPath();
        break;
    case 1: {
        const std::string path = folder.write("languages.sqlite", bytes);
        const FontLanguageController languages(QString::fromStdString(path),
                                               QStringLiteral("en"));
        languages.languagesMenuItems();
        languages.supportedLanguageIdsForValidCharacters(QByteArray(64, char(0xFF)));
        break;
    }
    case 2: {
        folder.write("activation/.typarium-index.json", bytes);
        ActivationFolder activation(QString::fromStdString(folder.path() + "/activation"));
        activation.load();
        for (const auto &entry : activation.entries())
            activation.contains(entry.origin);
        break;
    }
    default: {
        const QString config = Paths::configHome()
                               + QStringLiteral("/fontconfig/conf.d/55-typarium.conf");
        QDir().mkpath(Paths::configHome() + QStringLiteral("/fontconfig/conf.d"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        file.close();
        const FontManager manager;
        break;
    }
    }
    return 0;
}
