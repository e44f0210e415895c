#include "documents/documentscanner.h"

#include "documents/documentfonts.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "platform/threadstart.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMetaObject>

DocumentScanner::DocumentScanner(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<DocumentFonts::ParseResult>();
}

DocumentScanner::~DocumentScanner()
{
    m_stop = true;
    joinWorker();
}

void DocumentScanner::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool DocumentScanner::start(const QStringList &paths)
{
    if (m_running)
        return false;
    joinWorker(); // the last worker has handed over its end already
    m_running = true;
    m_stop = false;
    if (!Threads::start(m_worker, [this, paths] { run(paths); })) {
        m_running = false;
        Prompt::alertCannotStartWork(localizedString("The documents could not be scanned."));
        return false;
    }
    return true;
}

void DocumentScanner::cancel()
{
    m_stop = true;
}

void DocumentScanner::run(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (m_stop)
            break;
        const QFileInfo info(path);
        if (info.isDir() && !DocumentFonts::isAcceptedDocument(path)) {
            // Hidden items are passed over; symbolic links to folders are not followed.
            QDirIterator items(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
            while (!m_stop && items.hasNext())
                processFile(items.next());
        } else {
            processFile(path);
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_running = false;
            emit finished();
        },
        Qt::QueuedConnection);
}

void DocumentScanner::processFile(const QString &path)
{
    if (!DocumentFonts::isAcceptedDocument(path))
        return;
    // The text inside an RTFD package is read through its package.
    if (path.endsWith(QLatin1String(".rtfd/txt.rtf"), Qt::CaseInsensitive))
        return;
    const QString fileName = QFileInfo(path).fileName();
    QMetaObject::invokeMethod(this, [this, fileName] { emit fileStarted(fileName); },
                              Qt::QueuedConnection);
    std::optional<DocumentFonts::ParseResult> result = DocumentFonts::fontInfosForFile(path,
                                                                                       &m_stop);
    // A document left half read keeps its earlier record.
    if (!result || m_stop)
        return;
    QMetaObject::invokeMethod(
        this, [this, path, result = std::move(*result)] { emit documentScanned(path, result); },
        Qt::QueuedConnection);
}
