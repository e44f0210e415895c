// typarium-vaultkeep: keeps the user's font folder from gaining fonts while a font server asks
// for it and Typarium is closed; fonts dropped in go aside, never deleted.
//
//   typarium-vaultkeep --folder FOLDER --aside FOLDER --baseline FILE
//
// Runs until it is stopped (the user's systemd stops it when the protection ends). Exits with
// 2 for a wrong command line.
#include "server/connection/vlfontfolderprotection.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("typarium-vaultkeep"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QString folder, aside, baseline;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == QLatin1String("--folder"))
            folder = value;
        else if (name == QLatin1String("--aside"))
            aside = value;
        else if (name == QLatin1String("--baseline"))
            baseline = value;
    }
    if (folder.isEmpty() || aside.isEmpty() || baseline.isEmpty() || arguments.size() % 2 != 0) {
        std::fputs("usage: typarium-vaultkeep --folder FOLDER --aside FOLDER --baseline FILE\n", stderr);
        return 2;
    }
    VLFontFolderProtection protection(folder, aside);
    protection.setBaselineFile(baseline);
    QObject::connect(&protection, &VLFontFolderProtection::fontsMovedAside, &protection,
                     &VLFontFolderProtection::tellMovedAside);
    protection.setEnabled(true);
    return app.exec();
}
