#pragma once

// The fonts the benchmarks read: what users have. Debian's font folders, and the CJK
// collections of fonts-noto-cjk, which many users have and which are the largest files a
// library holds: unpacked into the benchmarks' own folder (apt-get download, dpkg -x) when the
// package is not installed. TYPARIUM_FONT_CORPUS (folders separated by ":") replaces them.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#ifndef TYPARIUM_FONT_CORPUS
#define TYPARIUM_FONT_CORPUS "/usr/share/fonts"
#endif
#ifndef TYPARIUM_BENCH_CACHE
#define TYPARIUM_BENCH_CACHE "/tmp/typarium-bench-cache"
#endif

namespace Corpus {

inline bool holdsCjkCollections(const QString &folder)
{
    QDirIterator it(folder, {QStringLiteral("Noto*CJK*.tt[co]")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

// The folder with the unpacked package's collections; empty when it could not be had.
inline QString unpackedCjkFolder()
{
    const QString root = QStringLiteral(TYPARIUM_BENCH_CACHE "/fonts-noto-cjk");
    const QString unpacked = root + QStringLiteral("/root");
    if (holdsCjkCollections(unpacked))
        return unpacked;
    QDir().mkpath(root);
    std::fprintf(stderr, "corpus: fetching fonts-noto-cjk into %s\n", qPrintable(root));
    QProcess download;
    download.setWorkingDirectory(root);
    download.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    download.start(QStringLiteral("apt-get"), {QStringLiteral("download"), QStringLiteral("fonts-noto-cjk")});
    download.waitForFinished(600000);
    const QStringList packages = QDir(root).entryList({QStringLiteral("fonts-noto-cjk_*.deb")}, QDir::Files);
    if (packages.isEmpty()) {
        std::fprintf(stderr, "corpus: fonts-noto-cjk could not be downloaded\n");
        return QString();
    }
    QProcess::execute(QStringLiteral("dpkg"), {QStringLiteral("-x"), root + QLatin1Char('/') + packages.first(), unpacked});
    return holdsCjkCollections(unpacked) ? unpacked : QString();
}

// The corpus folders. Without CJK collections the run stops: a figure measured without them
// is not a user's.
inline const QStringList &folders()
{
    static const QStringList found = [] {
        const char *given = std::getenv("TYPARIUM_FONT_CORPUS");
        if (given && *given)
            return QString::fromLocal8Bit(given).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QStringList list{QStringLiteral(TYPARIUM_FONT_CORPUS)};
        if (!holdsCjkCollections(list.first())) {
            const QString cjk = unpackedCjkFolder();
            if (cjk.isEmpty()) {
                std::fprintf(stderr, "corpus: no CJK collections (fonts-noto-cjk); set TYPARIUM_FONT_CORPUS "
                                     "to folders that hold them\n");
                std::exit(2);
            }
            list.append(cjk);
        }
        return list;
    }();
    return found;
}

inline QString joined() { return folders().join(QLatin1Char(':')); }

} // namespace Corpus
