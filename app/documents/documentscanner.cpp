/*
 * Walks the given documents and folders on one worker thread and reports what it finds through
 * signals. The worker runs run(), which sends each path, or each file of a folder, through
 * processFile(). Whatever it has to tell is posted to the scanner's own thread as a queued call,
 * so signals are emitted there in the order they were posted, with finished() last.
 */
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

// The worker uses this object's members, so it has to be joined before they go.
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
    // A std::thread that is still joinable can't be given a new thread without ending the program,
    // even when its work is over.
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

// Only raises the flag and returns at once; finished() still follows when the worker has wound up.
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
        // A folder that is itself an accepted document, such as a package, goes to processFile()
        // whole instead of being searched.
        if (info.isDir() && !DocumentFonts::isAcceptedDocument(path)) {
            // Hidden items are passed over; symbolic links to folders are not followed.
            QDirIterator items(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
            bool found = false;
            while (!m_stop && items.hasNext())
                found = processFile(items.next()) || found;
            if (!found && !m_stop)
                passOver(path, localizedString("The folder holds no document of a kind that "
                                               "Typarium reads fonts from."));
        } else if (!processFile(path) && !m_stop) {
            // A file chosen by itself is told about; those a folder holds are not.
            passOver(path, info.exists()
                               ? localizedString("Typarium does not read the fonts of documents "
                                                 "of this kind.")
                               : localizedString("The document does not exist."));
        }
    }
    // Posted after a cancel too. m_running changes here, on the scanner's thread, so a new scan
    // can't start before the results of this one were delivered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_running = false;
            emit finished();
        },
        Qt::QueuedConnection);
}

void DocumentScanner::passOver(const QString &path, const QString &reason)
{
    QMetaObject::invokeMethod(this, [this, path, reason] { emit passedOver(path, reason); },
                              Qt::QueuedConnection);
}

// True speaks of the kind of file, not of success: a document that was stopped or names no fonts
// also gives true, so run() doesn't report it as passed over.
bool DocumentScanner::processFile(const QString &path)
{
    if (!DocumentFonts::isAcceptedDocument(path))
        return false;
    // The text inside an RTFD package is read through its package.
    if (path.endsWith(QLatin1String(".rtfd/txt.rtf"), Qt::CaseInsensitive))
        return true;
    const QString fileName = QFileInfo(path).fileName();
    QMetaObject::invokeMethod(this, [this, fileName] { emit fileStarted(fileName); },
                              Qt::QueuedConnection);
    // The stop flag goes along so that a long document can be left midway.
    std::optional<DocumentFonts::ParseResult> result = DocumentFonts::fontInfosForFile(path,
                                                                                       &m_stop);
    // A document left half read keeps its earlier record.
    if (!result || m_stop)
        return true;
    // Fills in a reason only where the reader gave none, so that its own error is kept.
    if (result->fonts.isEmpty() && result->ok())
        result->error = localizedString("The document names no fonts.");
    QMetaObject::invokeMethod(
        this, [this, path, result = std::move(*result)] { emit documentScanned(path, result); },
        Qt::QueuedConnection);
    return true;
}
