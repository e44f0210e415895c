// plugsmith: installs, removes and lists the host plug-ins of the package beside it.
//
//   plugsmith --help | --rawinfo | --install | --uninstall
//
// Exits with 255 for a wrong command line or an unreadable package, else 0, also when single
// plug-ins failed (their lines say so): installer scripts rely on that.
#include "pluginstall/plugininstaller.h"
#include "pluginstall/pluginpackage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

#include <unistd.h>

namespace {

void printUsage()
{
    std::fputs("\t--help: shows this text.\n"
               "\t--rawinfo: shows info about plugins and installed applications.\n"
               "\t--install: installs each plugin if corresponding application is found.\n"
               "\t--uninstall: removes installed plugins.\n",
               stdout);
}

// With an argument, `message` is a printf format that needs one %s and its own line end. Without
// one it is plain text, and puts() adds the line end.
int argumentError(const char *message, const char *argument = nullptr)
{
    if (argument)
        std::printf(message, argument);
    else
        std::puts(message);
    printUsage();
    // The system keeps the low eight bits of an exit status, so -1 arrives as 255.
    return -1;
}

// The system log's form on standard error: date, program and process, message.
void log(const QString &message)
{
    // The three values are filled in by one arg() call. Chained calls would also replace a "%2"
    // that happens to stand in an earlier value.
    const QByteArray line = QStringLiteral("%1 plugsmith[%2] %3\n")
                                .arg(QDateTime::currentDateTime().toString(
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     QString::number(::getpid()), message)
                                .toLocal8Bit();
    // Written by length and not as a format, so percent signs in a message come out as they are.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// Leaves a value bare when it consists of letters, digits and _ . / - and puts others in quotes.
// The pattern asks for at least one character, so an empty value becomes "" and does not vanish
// from the output.
QString quoted(const QString &value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    if (plain.match(value).hasMatch())
        return value;
    QString escaped = value;
    // Backslashes go first. The other way round, the backslash put before a quote would itself be
    // doubled, and the quote would end the string early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Writes the rows in the style of an old text property list, in brackets and braces. No rows give
// an opening and a closing bracket with nothing between.
QString describe(const QList<PluginRow> &rows)
{
    QString text = QStringLiteral("(\n");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PluginRow &row = rows.at(i);
        // A list and not a hash keeps the keys in this fixed order, so two outputs can be compared
        // line by line. Flags and states are numbers and need no quoting.
        const QList<QPair<QString, QString>> entries = {
            {QStringLiteral("applicationDisplayName"), quoted(row.applicationDisplayName)},
            {QStringLiteral("applicationPluginDestination"), quoted(row.applicationPluginDestination)},
            {QStringLiteral("installLibQt"), row.installLibQt ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("pluginFilename"), quoted(row.pluginFilename)},
            {QStringLiteral("pluginInstalledState"), QString::number(row.pluginInstalledState)},
            {QStringLiteral("pluginInstalledVersion"), quoted(row.pluginInstalledVersion)},
            {QStringLiteral("pluginVersion"), quoted(row.pluginVersion)},
        };
        text += QStringLiteral("    {\n");
        for (const auto &[key, value] : entries)
            text += QStringLiteral("        %1 = %2;\n").arg(key, value);
        // A comma separates the entries, so the last one goes without.
        text += i + 1 < rows.size() ? QStringLiteral("    },\n") : QStringLiteral("    }\n");
    }
    return text + QLatin1Char(')');
}

// Logs one line for a row, and a failure does not keep later rows from being tried. Versions are
// compared for equality alone: an installed plug-in of any other version, older or newer, is
// installed over.
void installAll(const ExternalPlugInsController &package, const QList<PluginRow> &rows)
{
    for (const PluginRow &row : rows) {
        QString result;
        // The destination folder stands for the application: without it, nothing is compared or
        // installed.
        if (!QFileInfo(row.applicationPluginDestination).isDir())
            result = QStringLiteral("NO (Applicaton not found)");
        else if (row.pluginInstalledState == 1 && row.pluginInstalledVersion == row.pluginVersion)
            result = QStringLiteral("NO (Equal version already installed)");
        else if (const PluginInstall::Result done = PluginInstall::install(package, row); done.ok())
            result = QStringLiteral("YES");
        else
            result = QStringLiteral("NO (Error: %1)").arg(done.message);
        log(QStringLiteral("Installed PlugIn for %1: %2").arg(row.applicationDisplayName, result));
    }
}

void uninstallAll(const QList<PluginRow> &rows)
{
    for (const PluginRow &row : rows) {
        const PluginInstall::Result done = PluginInstall::remove(row);
        QString result = QStringLiteral("YES");
        // Tested before the general failure, so that a plug-in that was never there is not
        // reported as an error.
        if (done.outcome == PluginInstall::Outcome::NotInstalled)
            result = QStringLiteral("NO (Application not found or PlugIn not installed)");
        else if (!done.ok())
            result = QStringLiteral("NO (Error: %1)").arg(done.message);
        log(QStringLiteral("Uninstalled PlugIn for %1: %2").arg(row.applicationDisplayName, result));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return argumentError("Error: Too few arguments!");
    if (argc > 2)
        return argumentError("Error: Too many arguments!");
    // Lower case makes "--Install" work like "--install". The error below still shows the argument
    // as it was typed.
    const QByteArray option = QByteArray(argv[1]).toLower();
    // Answered before the package is looked for, so the help also works when the package is absent
    // or damaged.
    if (option == "--help") {
        printUsage();
        return 0;
    }
    if (option != "--rawinfo" && option != "--install" && option != "--uninstall")
        return argumentError("Error: Unknown argument '%s'!\n", argv[1]);

    QCoreApplication application(argc, argv);
    const QString bundlePath = PluginPackage::applicationPackagePath();
    const ExternalPlugInsController package(bundlePath);
    if (!package.isValid()) {
        log(QStringLiteral("ERROR: Could not instantiate class 'ExternalPlugInsController' from "
                           "PlugIns.bundle: %1 (%2)")
                .arg(bundlePath, package.errorString()));
        return -1;
    }
    // Read once, before anything changes: installing and removing both go by the state found here.
    const QList<PluginRow> rows = package.prepareDataForTable();
    // The list goes to standard error like the other log lines. The line feed puts its opening
    // bracket below the date and process.
    if (option == "--rawinfo")
        log(QLatin1Char('\n') + describe(rows));
    else if (option == "--install")
        installAll(package, rows);
    else
        uninstallAll(rows);
    return 0;
}
