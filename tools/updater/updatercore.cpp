/*
 * Brings an installed copy of the application up to date from a feed and names the program to
 * start afterwards. UpdateRun::run() compares the announced build with the installed one,
 * downloads a signed archive, unpacks it next to the installed copy and swaps the folders by
 * renaming; until that swap, every early return leaves the installed copy untouched. The installed
 * copy's own Info.plist supplies the build, identifier and public key that the download is checked
 * against. Members carry the result onward: m_error explains a failure, and m_newPath switches
 * launchPath() to the new copy. report() comes after run(), which finds the versions it sends.
 */
#include "updatercore.h"

#include "additions/systeminfo.h"
#include "additions/textencodings.h"
#include "additions/userdefaults.h"
#include "additions/workfolder.h"
#include "additions/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace Updater {

namespace {

// A feed file or signature is small; the archive is capped well above any build.
constexpr qint64 kMaximumArchiveBytes = SecureDownload::kMaximumSignedBytes;
// Bounds the feed's small downloads and also the Info.plist read from a copy on disk.
constexpr qint64 kMaximumFeedBytes = 1024 * 1024;

// A file that is missing, too large or no dictionary gives an empty map, so callers see empty
// strings and no error. InstalledCopy::read then marks the copy as package-managed, because an
// empty executable name is refused.
QVariantMap readPropertyList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFeedBytes)
        return {};
    return UserDefaults::propertyListFromData(file.readAll()).toMap();
}

// Applied to names before they are joined to a folder or feed address: "Typarium" passes, while
// "..", "a/b" and an empty name do not, so the joined path cannot leave its folder.
bool isOneName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

// Compares run by run, digits against digits and text against text: "12B7" comes before "12B10"
// because 7 is less than 10. When one build ends first it is the older, so "1.2" precedes "1.2.1"
// and an empty build precedes any other. "1.02" and "1.2" are equal.
int compareBuilds(const QString &a, const QString &b)
{
    static const QRegularExpression parts(QStringLiteral("\\d+|\\D+"));
    auto left = parts.globalMatch(a);
    auto right = parts.globalMatch(b);
    while (left.hasNext() || right.hasNext()) {
        if (!left.hasNext())
            return -1;
        if (!right.hasNext())
            return 1;
        const QString x = left.next().captured();
        const QString y = right.next().captured();
        const bool numbers = x.front().isDigit() && y.front().isDigit();
        if (numbers) {
            // By value, whatever the length: leading zeros do not count.
            QString p = x, q = y;
            while (p.size() > 1 && p.startsWith(QLatin1Char('0')))
                p.remove(0, 1);
            while (q.size() > 1 && q.startsWith(QLatin1Char('0')))
                q.remove(0, 1);
            // Without leading zeros the longer number is the larger, and numbers of equal length
            // sort as text just as they do by value. Nothing is converted to an integer, so long
            // builds cannot overflow.
            if (p.size() != q.size())
                return p.size() < q.size() ? -1 : 1;
            if (const int order = p.compare(q); order != 0)
                return order < 0 ? -1 : 1;
        } else if (const int order = x.compare(y); order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    return 0;
}

// Keeps the web user agent from its first parenthesis on and drops the product name before it;
// without a parenthesis, as with the empty string main passes, the fixed text stands in.
QString userAgent(const QString &ownVersion, const QString &webUserAgent)
{
    const qsizetype open = webUserAgent.indexOf(QLatin1Char('('));
    const QString tail = open < 0 ? QString() : webUserAgent.mid(open);
    return QStringLiteral("TypariumUpdater/%1 %2")
        .arg(ownVersion, tail.isEmpty() ? QStringLiteral("(Macintosh; U; PPC Mac OS X; en-us)") : tail);
}

// Fills in only what describes the computer; the caller adds the versions and builds before
// reportBody().
ReportFacts ReportFacts::ofThisComputer()
{
    ReportFacts facts;
    facts.osVersion = osVersionInfo();
    facts.languages = langInfo();
    facts.memory = ramInfo();
    facts.busClock = busSpeedInfo();
    facts.cpu = cpuInfo();
    return facts;
}

QByteArray reportBody(const ReportFacts &facts)
{
    const QList<QPair<const char *, QString>> fields = {
        {"OS", facts.os},
        {"OS_VER", facts.osVersion},
        {"USER_LANG", facts.languages},
        {"MEMORY", facts.memory},
        {"BUS_CLK", facts.busClock},
        {"CPU", facts.cpu},
        {"FROM_VERSION", facts.fromVersion},
        {"TO_VERSION", facts.toVersion},
        {"FROM_BUILD", facts.fromBuild},
        {"TO_BUILD", facts.toBuild},
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        // Percent-encoding comes after the code page, so "é" is sent as the single byte %E9 and
        // not as UTF-8. It also escapes "&" and "=", which keeps a value from splitting the form.
        body += TextEncodings::encodeCodePage(value, 1250).toPercentEncoding();
    }
    return body;
}

// The report goes to a sibling of the feed folder: "/updates/feed/" gives "/updates/update.php".
// Trailing slashes go first, or the last slash found would be the folder's own.
QUrl reportURL(const QUrl &feedFolder)
{
    QString path = feedFolder.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("update.php");
    QUrl url = feedFolder;
    url.setPath(path);
    return url;
}

// A preferences file that cannot be opened means no report, but one that lacks the key means yes.
bool shouldReport(const QString &preferencesFile)
{
    QFile file(preferencesFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return false;
    const QVariant value = UserDefaults::propertyListFromData(file.readAll())
                               .toMap()
                               .value(QStringLiteral("updateIncludeSysInfo"));
    return !value.isValid() || value.toBool();
}

// The reply and the result are ignored, and the wait is cut to ten seconds at most because the
// application is started only afterwards. A failed report overwrites m_error, so the error of
// run() must be read before this call.
void UpdateRun::report(const QByteArray &body)
{
    const int timeout = m_options.timeoutMs;
    m_options.timeoutMs = qMin(timeout, 10000);
    QByteArray reply;
    fetch(reportURL(m_installed.feedURL), &reply, false, &body);
    m_options.timeoutMs = timeout;
}

InstalledCopy InstalledCopy::read(const QString &path)
{
    InstalledCopy copy;
    // The absolute, cleaned path has no trailing slash or "..", which the prefix test below and
    // the comparison with the target in run() rely on.
    copy.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QVariantMap info = readPropertyList(copy.path + QStringLiteral("/Info.plist"));
    copy.version = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
    copy.build = info.value(QStringLiteral("CFBundleVersion")).toString();
    copy.executable = info.value(QStringLiteral("CFBundleExecutable")).toString();
    copy.identifier = info.value(QStringLiteral("CFBundleIdentifier")).toString();
    copy.publicKey = QByteArray::fromBase64(info.value(QStringLiteral("TPXUpdatePublicKey")).toByteArray());
    copy.feedURL = QUrl(info.value(QStringLiteral("TPXUpdateFeedURL")).toString());
    // The system's folders belong to its package manager, and a copy without its own
    // information came from a package.
    static const QStringList systemPrefixes = {QStringLiteral("/usr/"), QStringLiteral("/bin/"),
                                               QStringLiteral("/sbin/"), QStringLiteral("/lib")};
    copy.packageManaged = !copy.isValid() || !isOneName(copy.executable);
    for (const QString &prefix : systemPrefixes)
        if (copy.path.startsWith(prefix))
            copy.packageManaged = true;
    return copy;
}

UpdateRun::UpdateRun(InstalledCopy installed, QString userAgent, Options options, QObject *parent)
    : QObject(parent), m_installed(std::move(installed)), m_userAgent(std::move(userAgent)),
      m_options(std::move(options))
{
    // The renames of the swap go through this option, so a caller can supply its own; it must
    // return 0 on success, as ::rename does.
    if (!m_options.rename)
        m_options.rename = [](const QByteArray &from, const QByteArray &to) {
            return ::rename(from.constData(), to.constData());
        };
    m_fetcher.setUserAgent(m_userAgent);
    m_fetcher.setExtraCertificates(m_options.extraCertificates);
    connect(&m_fetcher, &SecureDownload::Fetcher::progress, this, &UpdateRun::progress);
}

// Has no effect once installation has begun, so the swap cannot be interrupted halfway. Before
// that, the flag lets run() tell a cancelled fetch from a failed one.
void UpdateRun::cancel()
{
    if (m_installing)
        return;
    m_cancelled = true;
    m_fetcher.abort();
}

// m_newPath is set only after a completed swap, so after any other outcome this names the old
// copy.
QString UpdateRun::launchPath() const
{
    const QString copy = m_newPath.isEmpty() ? m_installed.path : m_newPath;
    return copy + QLatin1Char('/') + m_installed.executable;
}

QUrl UpdateRun::feedFile(const QString &name) const
{
    QUrl folder = m_installed.feedURL;
    // Without the closing slash, resolving "version.plist" against "/feed" would replace "feed"
    // instead of going below it.
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    // Encoding keeps characters such as "?", "#" or ":" in a build from being read as parts of a
    // URL.
    return folder.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(name))));
}

// The progress flag also picks the size limit: only the archive is fetched with progress, and only
// it gets the large one.
bool UpdateRun::fetch(const QUrl &url, QByteArray *data, bool reportProgress, const QByteArray *post)
{
    m_fetcher.setTimeoutMs(m_options.timeoutMs);
    const bool ok = m_fetcher.fetch(url, data, reportProgress ? kMaximumArchiveBytes : kMaximumFeedBytes,
                                    reportProgress, post);
    if (!ok)
        m_error = m_fetcher.errorString();
    return ok;
}

Outcome UpdateRun::run()
{
    if (m_installed.packageManaged)
        return Outcome::PackageManaged;
    emit statusChanged(tr("Checking for Update"));
    QByteArray data;
    // An unreachable feed counts as no update, for which main shows no failure message.
    if (!fetch(feedFile(QStringLiteral("version.plist")), &data, false))
        return m_cancelled ? Outcome::Cancelled : Outcome::NoUpdate;
    const QVariantMap version = UserDefaults::propertyListFromData(data).toMap();
    m_newBuild = version.value(QStringLiteral("build")).toString();
    m_newVersion = version.value(QStringLiteral("version")).toString();
    // The build names the next feed files: one plain name only.
    if (!isOneName(m_newBuild) || !fetch(feedFile(m_newBuild + QStringLiteral(".plist")), &data, false))
        return m_cancelled ? Outcome::Cancelled : Outcome::NoUpdate;
    const QString appName = UserDefaults::propertyListFromData(data).toMap()
                                .value(QStringLiteral("appName")).toString();
    if (!isOneName(appName))
        return Outcome::NoUpdate;
    emit versionsKnown(tr("%1 (Build %2)").arg(m_installed.version, m_installed.build),
                       tr("%1 (Build %2)").arg(m_newVersion, m_newBuild));
    if (compareBuilds(m_newBuild, m_installed.build) <= 0)
        return Outcome::NoUpdate;

    // Working in the parent folder keeps the unpacked copy on the file system of the installed one
    // in the usual case, as rename() cannot cross file systems.
    const QString parent = QFileInfo(m_installed.path).absolutePath();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
        return Outcome::NotWritable;
    WorkFolder work(parent, QStringLiteral("typarium-update"));
    if (!work.isValid())
        return Outcome::NotWritable;
    QByteArray signature;
    QByteArray archiveData;
    if (!fetch(feedFile(m_newBuild + QStringLiteral(".tar.gz.sig")), &signature, false)
        || !fetch(feedFile(m_newBuild + QStringLiteral(".tar.gz")), &archiveData, true))
        return m_cancelled ? Outcome::Cancelled : Outcome::DownloadFailed;
    // The download may finish while the user is still being asked about stopping, so a successful
    // fetch does not rule out a cancel.
    if (m_cancelled)
        return Outcome::Cancelled;
    const QString archive = work.path(QStringLiteral("update.tar.gz"));
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write(archiveData) != archiveData.size() || !file.flush())
        return Outcome::DownloadFailed;
    file.close();
    archiveData.clear();
    m_tried = true;
    // Nothing is unpacked that the maker did not sign.
    if (!verifySignature(m_installed.publicKey, archive, signature))
        return Outcome::BadSignature;

    // Set before the signal, because main's handler asks isInstalling() when the status changes.
    m_installing = true;
    emit statusChanged(tr("Installing"));
    UnpackLimits limits;
    limits.maxUnpackedBytes = 4 * kMaximumArchiveBytes;
    limits.maxEntries = 200000;
    // The isExecutable() test below and the later start of the program depend on these bits.
    limits.keepExecutableBits = true;
    limits.tooLargeReason = tr("it is too large");
    UnpackBudget budget;
    const QString unpacked = work.path(QStringLiteral("unpacked"));
    const QString newCopy = unpacked + QLatin1Char('/') + appName;
    if (!unpackTarGzArchive(archive, unpacked, budget, limits, &m_error))
        return Outcome::UnpackFailed;
    const InstalledCopy arrived = InstalledCopy::read(newCopy);
    if (!arrived.isValid() || arrived.identifier != m_installed.identifier
        || !QFileInfo(newCopy + QLatin1Char('/') + arrived.executable).isExecutable()) {
        m_error = tr("the archive holds no copy of the application");
        return Outcome::UnpackFailed;
    }
    // A genuine archive of an older build is still signed: only its own build tells it apart.
    if (compareBuilds(arrived.build, m_installed.build) <= 0) {
        m_error = tr("the downloaded archive holds build %1, which is not newer than the installed build %2")
                      .arg(arrived.build, m_installed.build);
        return Outcome::WrongBuild;
    }
    // Compared by value, so an announced "0120" accepts an archive holding "120".
    if (compareBuilds(arrived.build, m_newBuild) != 0) {
        m_error = tr("the downloaded archive holds build %1, not build %2 that the update feed announced")
                      .arg(arrived.build, m_newBuild);
        return Outcome::WrongBuild;
    }

    // The old copy steps aside, the new one moves in; on failure the old one comes back.
    const QString target = parent + QLatin1Char('/') + appName;
    const auto move = [this](const QString &from, const QString &to) {
        return m_options.rename(QFile::encodeName(from), QFile::encodeName(to)) == 0;
    };
    const QString previous = work.path(QStringLiteral("previous"));
    const QString previousTarget = work.path(QStringLiteral("previous-target"));
    if (!move(m_installed.path, previous))
        return Outcome::NotWritable;
    // The target differs from the installed path when the feed's appName is not the folder's
    // present name. Whatever already lies there is set aside too, since rename() cannot replace a
    // folder that has contents.
    const bool targetAside = target != m_installed.path && QFileInfo::exists(target)
                             && move(target, previousTarget);
    if (!move(newCopy, target)) {
        // Undone in reverse order; an entry at the target is put back only if it was really moved
        // aside.
        if (targetAside)
            move(previousTarget, target);
        move(previous, m_installed.path);
        m_error = tr("the new copy could not be moved into place");
        return Outcome::MoveFailed;
    }
    m_newPath = target;
    emit statusChanged(tr("Update successfully installed."));
    return Outcome::Installed;
}

} // namespace Updater
