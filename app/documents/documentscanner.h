#pragma once
// The scan of documents and folders on a worker thread. The worker owns nothing the GUI
// thread reads: each document's result travels to the GUI thread by a queued signal, and the
// stop flag is the only state they share.
#include "documents/documentfontinfo.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <thread>

class DocumentScanner : public QObject
{
    Q_OBJECT

public:
    explicit DocumentScanner(QObject *parent = nullptr);
    ~DocumentScanner() override; // stops the scan and waits for the worker

    // False while a scan runs (the caller beeps).
    bool start(const QStringList &paths);
    // The scan stops within the document in progress, which keeps its earlier record.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void fileStarted(const QString &fileName);
    // One per accepted document; fonts may be empty (the document's earlier record goes).
    // An error beside fonts says why the list is not whole; without fonts, why there are none.
    void documentScanned(const QString &path, const DocumentFonts::ParseResult &result);
    // A chosen file or folder that gave no document to read, and why.
    void passedOver(const QString &path, const QString &reason);
    void finished();

private:
    void run(const QStringList &paths);
    // Whether the file is a document of a kind that is read.
    bool processFile(const QString &path);
    void passOver(const QString &path, const QString &reason);
    void joinWorker();

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    bool m_running = false; // GUI thread only
};
