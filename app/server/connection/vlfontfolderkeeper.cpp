/*
 * Installs and removes the systemd user unit that runs the font folder protection as a separate
 * program. setEnabled() builds the unit text from the folders of the shared
 * VLFontFolderProtection, compares it with what is on disk and writes and enables it only when
 * they differ; switching off undoes this and drops the kept baseline. Success is judged by the
 * unit file alone, since the systemctl calls report nothing back.
 */
#include "server/connection/vlfontfolderkeeper.h"

#include "additions/bundleadditions.h"
#include "platform/paths.h"
#include "server/connection/vlfontfolderprotection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace VLFontFolderKeeper {

namespace {

// systemd reads "%" as a specifier and "$" as a variable: both are doubled, and quotes and
// backslashes escaped, inside double quotes.
QString quoted(const QString &word)
{
    QString text = word;
    // Backslashes go first: done after the quotes, the backslash just put before a quote would
    // itself be doubled, and the quote would end the word early.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The user's systemd, when there is one to tell; it never blocks the caller for long.
void systemctl(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    // A system without systemctl is no error; the unit file still gets written or removed.
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList{QStringLiteral("--user")} + arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // Blocks the calling thread for up to ten seconds per call, then kills the process. The exit
    // code is not looked at.
    if (!process.waitForFinished(10000))
        process.kill();
}

} // namespace

QString unitName()
{
    return QStringLiteral("com.velmora.Vaultkeep.service");
}

QString unitPath()
{
    return Paths::configHome() + QStringLiteral("/systemd/user/") + unitName();
}

QString programPath()
{
    return Bundle::mainBundle().pathForHelper(QStringLiteral("typarium-vaultkeep"));
}

QString unitText(const QString &program, const QString &folder, const QString &asideFolder,
                 const QString &baselineFile)
{
    const QStringList words{program, QStringLiteral("--folder"), folder, QStringLiteral("--aside"),
                            asideFolder, QStringLiteral("--baseline"), baselineFile};
    QStringList exec;
    for (const QString &word : words)
        exec.append(quoted(word));
    // The command is filled in with a single arg() call, which doesn't scan inserted text again,
    // so a "%1" inside a path is left alone.
    return QStringLiteral("# Written by Typarium while a font server locks down your font folder;\n"
                          "# removed when no server does any more.\n"
                          "[Unit]\n"
                          "Description=Typarium font folder protection\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=%1\n"
                          "Restart=on-failure\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=default.target\n")
        .arg(exec.join(QLatin1Char(' ')));
}

bool isInstalled()
{
    return QFileInfo::exists(unitPath());
}

bool setEnabled(bool enabled)
{
    const QString path = unitPath();
    if (!enabled) {
        // With no unit there, the baseline stays untouched too.
        if (!QFileInfo::exists(path))
            return true;
        // Disabled while the file still exists, since systemctl reads its [Install] section to
        // find the links to remove; the reload afterwards makes systemd forget the unit.
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), unitName()});
        QFile::remove(path);
        systemctl({QStringLiteral("daemon-reload")});
        // The folder is the user's again: its next protection starts from what it holds then.
        QFile::remove(VLFontFolderProtection::defaultBaselineFile());
        return true;
    }
    const VLFontFolderProtection &protection = VLFontFolderProtection::shared();
    const QString text = unitText(programPath(), protection.folder(), protection.asideFolder(),
                                  protection.baselineFile());
    QFile current(path);
    // The whole text is compared, so a moved program or changed folder rewrites the unit, while an
    // unchanged one costs no systemctl call.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text.toUtf8())
        return true;
    current.close();
    if (!Paths::ensureDirectory(QFileInfo(path).path()))
        return false;
    // The text replaces the old unit only at commit(), so systemd never reads half of it, and a
    // failed write shows up there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    if (!file.commit())
        return false;
    // The reload must come before enabling, so that systemd starts the unit from the new text.
    systemctl({QStringLiteral("daemon-reload")});
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), unitName()});
    return true;
}

} // namespace VLFontFolderKeeper
