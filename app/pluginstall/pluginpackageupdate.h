#pragma once

#include "additions/securedownload.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

// Brings a newer plug-ins package from the update server into the user's folder: the feed
// ("plugins-4/appcast-small.xml" in the update feed folder) names the newest package by its
// revision, the archive (a gzip-compressed tar holding "PlugIns.bundle") is checked against
// its detached signature ("<archive>.sig", Ed25519 with the key "TPXUpdatePublicKey" of the
// package in use) before anything is unpacked, unpacked into a private folder and renamed
// into place; the user's previous copy comes back when that fails.
class PluginPackageUpdate : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Available,       // check: a newer package is offered
        Installed,
        NoUpdate,
        FeedFailed,      // the feed cannot be fetched or read
        NoKey,           // the package in use carries no key to check a download with
        DownloadFailed,
        BadSignature,
        UnpackFailed,    // damaged, or holds no plug-ins package
        WrongRevision,   // a signed package of another revision than offered, or not newer
        NotWritable,     // the user's folder cannot take the package
        Cancelled,       // the user stopped the download
    };

    struct Offer
    {
        int revision = 0;
        QString version;  // shown to the user; the revision when the feed names none
        QUrl archive;
    };

    struct Settings
    {
        // The update feed folder; the configuration's "UpdateFeedURL" when empty.
        QUrl feedFolder;
        QList<QSslCertificate> extraCertificates;
        int timeoutMs = 30000;
        // The feed is a small file: a server that does not answer it soon is not there (the
        // computer is offline), and the user who asked is told so without a long wait.
        int feedTimeoutMs = 10000;
    };
    // Where checks go (tests point it at a loopback server).
    static Settings &settings();

    // `packagePath` is the package in use, whose revision and key count.
    explicit PluginPackageUpdate(const QString &packagePath, QObject *parent = nullptr);

    // The feed's address with the parameters as its query; pairs with an empty key or value
    // are left out.
    static QUrl feedURL(const QUrl &feedFolder, const QList<QPair<QString, QString>> &parameters);
    // The item with the highest revision; none when the feed names no usable package or is
    // not well-formed (`damaged`).
    static std::optional<Offer> newestInFeed(const QByteArray &xml, const QUrl &feedAddress,
                                             bool *damaged = nullptr);

    // Reads the feed: Available with the offer filled in when a newer package than the one
    // in use is offered, NoUpdate when none is.
    Outcome check(const QList<QPair<QString, QString>> &parameters, Offer *offer);
    // Downloads, checks and puts the offered package at `userPackagePath`.
    Outcome install(const Offer &offer, const QString &userPackagePath);
    // Stops a running download; install() then ends with Cancelled and changes nothing.
    void cancel();
    QString errorString() const { return m_error; }

signals:
    void progress(qint64 received, qint64 total);

private:
    QString m_packagePath;
    int m_revision = 0;
    QString m_error;
    SecureDownload::Fetcher m_fetcher;
    bool m_cancelled = false;
};
