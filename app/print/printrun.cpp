/*
 * Works out which faces can print now and which must come from a server first, then loads face
 * data on a worker thread. The plan only queries the seam and groups containers; the download step
 * hands each group back to it. The preparer runs one worker at a time and reports through queued
 * calls tagged with a run number.
 */
#include "print/printrun.h"

#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "platform/threadstart.h"

#include <QMetaObject>

#include <algorithm>

bool ServerFontSeam::isNotDownloaded(const Font &font) const
{
    return font.isNotDownloadedFromServer();
}

bool ServerFontSeam::canOnlyPreview(const Font &font) const
{
    return font.canOnlyPreviewButNotDownload();
}

const SpecialSet *ServerFontSeam::serverOf(const Font &font) const
{
    const FontContainerPtr container = font.container();
    return container ? container->serverItem() : nullptr;
}

FontContainerPtr ServerFontSeam::containerOf(const Font &font) const
{
    return font.container();
}

namespace PrintRun {

Plan plan(const FontList &fonts, const ServerFontSeam &seam)
{
    Plan result;
    for (const FontPtr &font : fonts) {
        if (!font)
            continue;
        if (!seam.isNotDownloaded(*font)) {
            result.hasPrintableFace = true;
            continue;
        }
        const FontContainerPtr container = seam.containerOf(*font);
        // A face that can only be previewed, or has no container to fetch, counts neither as
        // printable nor as a download.
        if (seam.canOnlyPreview(*font) || !container)
            continue;
        // Every container goes to its own server's session, never to another server.
        const SpecialSet *server = seam.serverOf(*font);
        // Searching in list order keeps groups in the order their servers first appear. Faces from
        // containers X, X, Y, with X on one server and Y on another, give two groups holding X
        // once and Y once.
        auto group = std::find_if(result.downloads.begin(), result.downloads.end(),
                                  [server](const ServerDownload &d) { return d.server == server; });
        if (group == result.downloads.end())
            group = result.downloads.insert(result.downloads.end(), ServerDownload{server, {}});
        if (!group->containers.contains(container))
            group->containers.append(container);
    }
    return result;
}

void download(const Plan &plan, ServerFontSeam &seam)
{
    if (!seam.canDownload())
        return;
    for (const ServerDownload &group : plan.downloads)
        seam.download(group.server, group.containers);
}

FontList sorted(FontList fonts)
{
    // The comparison dereferences both pointers, so nulls must go first.
    fonts.removeAll(nullptr);
    std::stable_sort(fonts.begin(), fonts.end(), [](const FontPtr &a, const FontPtr &b) { return a->compare(*b) < 0; });
    return fonts;
}

} // namespace PrintRun

FacePreparer::FacePreparer(QObject *parent)
    : QObject(parent)
{
}

FacePreparer::~FacePreparer()
{
    // The worker uses this object's members and must end before they are destroyed; the flag
    // limits the wait to the face in progress.
    m_cancelled = true;
    join();
}

void FacePreparer::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FacePreparer::start(const FontList &fonts)
{
    m_cancelled = true;
    // The old worker must be gone before the flag is cleared, or its loop could carry on.
    join();
    m_cancelled = false;
    m_done = false;
    // Signals of an earlier run still queued are dropped by their run number.
    const int run = ++m_run;
    const bool started = Threads::start(m_thread, [this, fonts, run] {
        QList<PrintFacePtr> faces;
        const int total = int(fonts.size());
        for (int i = 0; i < total && !m_cancelled; ++i) {
            if (const std::shared_ptr<PrintFace> face = PrintFace::fromFont(fonts.at(i))) {
                face->characters(); // the analysis, made here rather than while paginating
                face->glyphVariants();
                faces.append(face);
            }
            // The run number is compared when the queued call is delivered, not on the worker.
            // Progress also counts faces that failed to load.
            QMetaObject::invokeMethod(this, [this, i, total, run] {
                if (run == m_run)
                    emit progressed(i + 1, total);
            }, Qt::QueuedConnection);
        }
        // Set before the result is delivered, so isRunning can be false while finished is still
        // queued.
        m_done = true;
        QMetaObject::invokeMethod(this, [this, faces, run] {
            if (run == m_run)
                emit finished(faces);
        }, Qt::QueuedConnection);
    });
    if (!started) {
        // The run ends at once with no faces, as a cancelled one does.
        m_done = true;
        QMetaObject::invokeMethod(this, [this, run] {
            if (run == m_run)
                emit finished({});
        }, Qt::QueuedConnection);
        Prompt::alertCannotStartWork(localizedString("The fonts could not be prepared for printing."));
    }
}
