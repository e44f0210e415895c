/*
 * Finds a newer plug-ins package in an update feed and puts it in the user's folder. check builds
 * the feed address, fetches the XML and reports the highest revision if it beats that of the
 * package in use; install takes that offer, downloads the signature and archive, verifies, unpacks
 * and examines them in a work folder, and swaps the package in with renames. Both share one
 * fetcher and the revision read at construction, and leave the reason for a failure in the error
 * text. cancel is meant to arrive while install is waiting for a download.
 */
#include "pluginstall/pluginpackageupdate.h"

#include "additions/configuration.h"
#include "additions/userdefaults.h"
#include "additions/workfolder.h"
#include "additions/ziparchive.h"
#include "platform/paths.h"
#include "pluginstall/pluginpackage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <algorithm>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// Also the limit for the VersionInfo.plist that holds the key.
constexpr qint64 kMaximumFeedBytes = 1024 * 1024;
constexpr qint64 kMaximumArchiveBytes = 512LL * 1024 * 1024;
const QLatin1String kFeedPath("plugins-4/appcast-small.xml");

// The key is taken from the package already in use, not from the download, which therefore cannot
// bring its own. Any failure to read it gives an empty array, which install turns into NoKey.
QByteArray publicKeyOf(const QString &packagePath)
{
    QFile file(packagePath + QStringLiteral("/Contents/Resources/VersionInfo.plist"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFeedBytes)
        return {};
    return QByteArray::fromBase64(UserDefaults::propertyListFromData(file.readAll())
                                      .toMap()
                                      .value(QStringLiteral("TPXUpdatePublicKey"))
                                      .toByteArray());
}

// QFileInfo::exists() follows links, so a link whose target is gone needs the second test; it
// still occupies the name and has to be moved aside.
bool exists(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// rename replaces the name in one step but works only within one file system, so both paths must
// lie on the same one.
bool move(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// The certificates are handed to the fetcher when an update is constructed, so they must be set
// before that. The feed folder and the time limits are read again in check.
PluginPackageUpdate::Settings &PluginPackageUpdate::settings()
{
    static Settings settings;
    return settings;
}

// A package whose revision cannot be read counts as 0, so any offer from the feed is newer.
PluginPackageUpdate::PluginPackageUpdate(const QString &packagePath, QObject *parent)
    : QObject(parent), m_packagePath(packagePath), m_revision(PluginPackage::revision(packagePath))
{
    m_fetcher.setExtraCertificates(settings().extraCertificates);
    m_fetcher.setTimeoutMs(settings().timeoutMs);
    connect(&m_fetcher, &SecureDownload::Fetcher::progress, this, &PluginPackageUpdate::progress);
}

QUrl PluginPackageUpdate::feedURL(const QUrl &feedFolder, const QList<QPair<QString, QString>> &parameters)
{
    QUrl folder = feedFolder;
    // Without the last slash, resolving would replace the final folder: "/updates" would lead to
    // "/plugins-4/appcast-small.xml" instead of "/updates/plugins-4/appcast-small.xml".
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    QUrl url = folder.resolved(QUrl(kFeedPath));
    QUrlQuery query;
    // Keys and values are encoded here so that their own characters are not read as separators:
    // "a&b" is sent as "a%26b".
    for (const auto &[key, value] : parameters)
        if (!key.isEmpty() && !value.isEmpty())
            query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                               QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

// Looks at enclosure elements at any depth, in any order. An empty result means that no usable
// offer was found; `damaged` tells this apart from XML that could not be read.
std::optional<PluginPackageUpdate::Offer> PluginPackageUpdate::newestInFeed(const QByteArray &xml,
                                                                           const QUrl &feedAddress,
                                                                           bool *damaged)
{
    if (damaged)
        *damaged = false;
    std::optional<Offer> newest;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("enclosure"))
            continue;
        Offer offer;
        bool numeric = false;
        // name() is the local name, so an attribute with a namespace prefix matches too. A
        // relative archive address is resolved against the feed's own.
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            if (attribute.name() == QLatin1String("url"))
                offer.archive = feedAddress.resolved(QUrl(attribute.value().toString()));
            else if (attribute.name() == QLatin1String("version"))
                offer.revision = attribute.value().toString().trimmed().toInt(&numeric);
            else if (attribute.name() == QLatin1String("shortVersionString"))
                offer.version = attribute.value().toString();
        }
        // An entry with no version, one that is not a whole number such as "4.2", or no address is
        // skipped and the rest of the feed still counts.
        if (!numeric || offer.revision <= 0 || !offer.archive.isValid())
            continue;
        if (offer.version.isEmpty())
            offer.version = QString::number(offer.revision);
        // Only a greater revision replaces the one held: of 14, 16, 16 and 15, the first 16 stays.
        if (!newest || offer.revision > newest->revision)
            newest = offer;
    }
    // An error also ends the loop. Offers read before it are dropped, so a feed cut off halfway
    // does not pass for a complete one.
    if (reader.hasError()) {
        if (damaged)
            *damaged = true;
        return std::nullopt;
    }
    return newest;
}

// `offer` is written only when the outcome is Available.
PluginPackageUpdate::Outcome PluginPackageUpdate::check(const QList<QPair<QString, QString>> &parameters,
                                                        Offer *offer)
{
    const QUrl folder = settings().feedFolder.isEmpty()
                            ? QUrl(Configuration::stringForKey(QStringLiteral("UpdateFeedURL")))
                            : settings().feedFolder;
    const QUrl address = feedURL(folder, parameters);
    QByteArray xml;
    m_fetcher.setTimeoutMs(std::min(settings().timeoutMs, settings().feedTimeoutMs));
    const bool fetched = m_fetcher.fetch(address, &xml, kMaximumFeedBytes);
    // The normal limit is put back before the result is looked at, so that it also applies to a
    // later archive download when the feed fails.
    m_fetcher.setTimeoutMs(settings().timeoutMs);
    if (!fetched) {
        m_error = m_fetcher.errorString();
        return Outcome::FeedFailed;
    }
    bool damaged = false;
    const std::optional<Offer> newest = newestInFeed(xml, address, &damaged);
    if (damaged) {
        m_error = tr("The update feed is damaged.");
        return Outcome::FeedFailed;
    }
    // The revision in use offered again is no update.
    if (!newest || newest->revision <= m_revision)
        return Outcome::NoUpdate;
    *offer = *newest;
    return Outcome::Available;
}

void PluginPackageUpdate::cancel()
{
    // The flag is set before the abort, so that install already sees it when its fetch fails and
    // returns Cancelled instead of DownloadFailed.
    m_cancelled = true;
    m_fetcher.abort();
}

// The copy at userPackagePath stays untouched until the renames at the end; each check before them
// can return without anything to undo there.
PluginPackageUpdate::Outcome PluginPackageUpdate::install(const Offer &offer, const QString &userPackagePath)
{
    // Clears a cancel left from an earlier run, which would otherwise make a failed download look
    // cancelled.
    m_cancelled = false;
    const QByteArray key = publicKeyOf(m_packagePath);
    // Tested before any download, since without a key the archive could not be accepted anyway.
    if (key.size() != 32) {
        m_error = tr("The plug-ins package has no key to check updates with.");
        return Outcome::NoKey;
    }
    const QString parent = QFileInfo(userPackagePath).absolutePath();
    Paths::ensureDirectory(parent);
    // The work folder is asked for in the target's parent so that the renames at the end stay
    // within one file system.
    WorkFolder work(parent, QStringLiteral("plugins-update"));
    if (!work.isValid()) {
        m_error = tr("The folder %1 cannot be written.").arg(parent);
        return Outcome::NotWritable;
    }
    QByteArray signature;
    QByteArray data;
    QUrl signatureURL = offer.archive;
    // Only the path is extended, so a query in the archive's address stays intact: "/p/a.tar.gz"
    // becomes "/p/a.tar.gz.sig".
    signatureURL.setPath(offer.archive.path() + QStringLiteral(".sig"));
    // The small signature comes first; when it is missing, the large archive is not fetched.
    if (!m_fetcher.fetch(signatureURL, &signature, 1024)
        || !m_fetcher.fetch(offer.archive, &data, kMaximumArchiveBytes, true)) {
        m_error = m_fetcher.errorString();
        return m_cancelled ? Outcome::Cancelled : Outcome::DownloadFailed;
    }
    const QString archive = work.path(QStringLiteral("package.tar.gz"));
    QFile file(archive);
    // Writes are buffered, so a full disk may show only at the flush. The data must be on disk
    // before the file is verified and unpacked by its path.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        m_error = tr("The folder %1 cannot be written.").arg(parent);
        return Outcome::NotWritable;
    }
    file.close();
    // Frees up to 512 MiB before the unpacking.
    data.clear();
    // Nothing is unpacked that the maker did not sign.
    if (!SecureDownload::verifySignature(key, archive, signature)) {
        m_error = tr("Its signature is not valid.");
        return Outcome::BadSignature;
    }

    UnpackLimits limits;
    // Four times 512 MiB allows 2 GiB unpacked, so a small archive cannot fill the disk without
    // limit.
    limits.maxUnpackedBytes = 4 * kMaximumArchiveBytes;
    limits.allowLinksInside = false;
    limits.tooLargeReason = tr("it is too large");
    UnpackBudget budget;
    const QString unpacked = work.path(QStringLiteral("unpacked"));
    QString why;
    if (!unpackTarGzArchive(archive, unpacked, budget, limits, &why)) {
        m_error = tr("The downloaded package is damaged (%1).").arg(why);
        return Outcome::UnpackFailed;
    }
    const QString arrived = unpacked + QStringLiteral("/PlugIns.bundle");
    // Valid here means that the host list inside can be read. The archive must hold the folder
    // under exactly this name.
    if (!ExternalPlugInsController(arrived).isValid()) {
        m_error = tr("The download holds no plug-ins package of revision %1.").arg(offer.revision);
        return Outcome::UnpackFailed;
    }
    // An older package is signed all the same: only its own revision tells it apart.
    const int arrivedRevision = PluginPackage::revision(arrived);
    // With 15 in use and 16 offered, an archive that holds 14 or 15 stops here, and one that holds
    // 17 stops at the next test.
    if (arrivedRevision <= m_revision) {
        m_error = tr("The download holds the plug-ins of revision %1, which is not newer than the "
                     "revision %2 in use.")
                      .arg(arrivedRevision)
                      .arg(m_revision);
        return Outcome::WrongRevision;
    }
    if (arrivedRevision != offer.revision) {
        m_error = tr("The download holds the plug-ins of revision %1, not revision %2 that the update "
                     "server offered.")
                      .arg(arrivedRevision)
                      .arg(offer.revision);
        return Outcome::WrongRevision;
    }

    // The previous copy steps aside and comes back when the new one cannot move in.
    const QString previous = work.path(QStringLiteral("previous"));
    const bool hadPrevious = exists(userPackagePath);
    // rename cannot put a folder over one that has contents, so the old copy must leave the name
    // first.
    if (hadPrevious && !move(userPackagePath, previous)) {
        m_error = tr("The folder %1 cannot be written.").arg(parent);
        return Outcome::NotWritable;
    }
    if (!move(arrived, userPackagePath)) {
        if (hadPrevious)
            move(previous, userPackagePath);
        m_error = tr("The folder %1 cannot be written.").arg(parent);
        return Outcome::NotWritable;
    }
    // m_revision still holds the old number, so the caller has to bind to the new package, as
    // PluginInstaller does with usePackage.
    return Outcome::Installed;
}
