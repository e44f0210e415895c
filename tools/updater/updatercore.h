#pragma once

#include "additions/securedownload.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Replaces a copy of the application installed in the user's folders with the newest build
// of the update feed: the feed's archive is checked against its detached Ed25519 signature
// before anything is unpacked, unpacked into a private folder, and moved in after the old
// copy was renamed aside, which comes back when the move fails. A copy the package manager
// installed is never touched.
namespace Updater {

// Build texts compared by the value of the numbers within them (-1, 0, 1).
int compareBuilds(const QString &a, const QString &b);
// "TypariumUpdater/<version> <tail>", the tail being the web view's user agent from its first
// "(" on, or the fallback when there is none.
QString userAgent(const QString &ownVersion, const QString &webUserAgent);
using SecureDownload::verifySignature;

// What the update report tells the maker about the computer and the versions.
struct ReportFacts
{
    QString os = QStringLiteral("Linux");
    QString osVersion, languages, memory, busClock, cpu;
    QString fromVersion, toVersion, fromBuild, toBuild;
    // Filled from the running system.
    static ReportFacts ofThisComputer();
};
// "OS=...&OS_VER=...&USER_LANG=...&MEMORY=...&BUS_CLK=...&CPU=...&FROM_VERSION=...&TO_VERSION=...
// &FROM_BUILD=...&TO_BUILD=...", each value in code page 1250 and form-escaped, so that no
// value can end its field or add another.
QByteArray reportBody(const ReportFacts &facts);
// The feed folder's parent with "update.php".
QUrl reportURL(const QUrl &feedFolder);
// The report is sent when the application's preferences file exists and its
// "updateIncludeSysInfo" is absent or true.
bool shouldReport(const QString &preferencesFile);

// A copy of the application: a folder with "Info.plist" (version, build, executable,
// identifier, the update key "TPXUpdatePublicKey" as base64, and optionally the feed folder
// "TPXUpdateFeedURL").
struct InstalledCopy
{
    QString path;
    QString version;
    QString build;
    QString executable;
    QString identifier;
    QByteArray publicKey;
    QUrl feedURL;
    // Installed by the system's package manager: the download page is the way to update.
    bool packageManaged = false;

    static InstalledCopy read(const QString &path);
    bool isValid() const { return !version.isEmpty() && !build.isEmpty() && !executable.isEmpty(); }
};

enum class Outcome {
    Installed,
    NoUpdate,        // the feed is unreadable or offers nothing newer
    PackageManaged,  // not ours to replace
    DownloadFailed,
    BadSignature,
    UnpackFailed,
    // The signed archive holds another build than the feed announced, or one not newer than
    // the installed copy (an older genuine archive served again).
    WrongBuild,
    NotWritable,
    MoveFailed,      // the old copy is back in place
    Cancelled,
};

class UpdateRun : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Certificates trusted beside the system's (a loopback server in the tests).
        QList<QSslCertificate> extraCertificates;
        int timeoutMs = 30000;
        // How entries are moved; ::rename unless replaced (tests make it fail).
        std::function<int(const QByteArray &from, const QByteArray &to)> rename;
    };

    UpdateRun(InstalledCopy installed, QString userAgent, Options options, QObject *parent = nullptr);

    // Runs the whole update, turning the event loop while it waits on the network.
    Outcome run();
    // Posts the report (failures ignored) to the feed's server.
    void report(const QByteArray &body);
    // Before the installation begins, ends the run with Cancelled.
    void cancel();
    bool isInstalling() const { return m_installing; }
    // The archive was downloaded and its installation tried (the report tells of it).
    bool triedInstalling() const { return m_tried; }
    const InstalledCopy &installed() const { return m_installed; }
    // The copy to start afterwards: the new one when it was put in place.
    QString launchPath() const;
    QString newVersion() const { return m_newVersion; }
    QString newBuild() const { return m_newBuild; }
    QString errorString() const { return m_error; }

signals:
    void statusChanged(const QString &text);
    void versionsKnown(const QString &installed, const QString &available);
    void progress(qint64 received, qint64 total);

private:
    bool fetch(const QUrl &url, QByteArray *data, bool reportProgress, const QByteArray *post = nullptr);
    QUrl feedFile(const QString &name) const;
    Outcome install(const QString &archive, const QString &appName);

    InstalledCopy m_installed;
    QString m_userAgent;
    Options m_options;
    QString m_newVersion;
    QString m_newBuild;
    QString m_newPath;
    QString m_error;
    bool m_cancelled = false;
    bool m_installing = false;
    bool m_tried = false;
    SecureDownload::Fetcher m_fetcher;
};

} // namespace Updater
