#pragma once

// The start of a print run: which faces can be printed at once, which must first come from
// their font servers (grouped by server), the order they are printed in, and the preparation
// of the faces on a worker thread.

#include "library/librarytypes.h"
#include "print/printlayout.h"

#include <QObject>

#include <atomic>
#include <thread>

class SpecialSet;

// What printing asks about server faces. The default reads the library's own flags and
// downloads nothing: no server client is at hand.
class ServerFontSeam
{
public:
    virtual ~ServerFontSeam() = default;
    virtual bool isNotDownloaded(const Font &font) const;
    virtual bool canOnlyPreview(const Font &font) const;
    virtual const SpecialSet *serverOf(const Font &font) const;
    virtual FontContainerPtr containerOf(const Font &font) const;
    virtual bool canDownload() const { return false; }
    // Downloads the containers, all of the one server, and returns when that has finished.
    virtual void download(const SpecialSet *server, const QList<FontContainerPtr> &containers)
    {
        Q_UNUSED(server);
        Q_UNUSED(containers);
    }
};

namespace PrintRun {

struct ServerDownload
{
    const SpecialSet *server = nullptr;
    QList<FontContainerPtr> containers; // each once, in the order of the faces
};

struct Plan
{
    bool hasPrintableFace = false;
    QList<ServerDownload> downloads; // one per server, in the order of the faces
    bool needsQuestion() const { return !downloads.isEmpty(); }
};

Plan plan(const FontList &fonts, const ServerFontSeam &seam);
// Each server's containers go to that server.
void download(const Plan &plan, ServerFontSeam &seam);
// Damaged faces last, then by full name (numbers by value), then PostScript name.
FontList sorted(FontList fonts);

} // namespace PrintRun

// Prepares the faces of a run on a worker thread: the face data and its character analysis.
// Faces without usable data are left out. Results come back by queued signals only.
class FacePreparer : public QObject
{
    Q_OBJECT
public:
    explicit FacePreparer(QObject *parent = nullptr);
    ~FacePreparer() override;
    void start(const FontList &fonts);
    // Stops before the next face; the faces prepared so far are delivered.
    void cancel() { m_cancelled = true; }
    bool isRunning() const { return m_thread.joinable() && !m_done; }

signals:
    void progressed(int done, int total);
    void finished(const QList<PrintFacePtr> &faces);

private:
    void join();
    std::thread m_thread;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_done = false;
    int m_run = 0; // main thread only
};
