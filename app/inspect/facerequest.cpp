/*
 * Gets the face that displays a font, at once where no new conversion is needed, otherwise through
 * a worker thread. The worker converts the font and loads the face into the shared cache, then
 * queues a call to the application's thread, which picks the face up and emits finished(). That
 * signal belongs to the queued path alone, so after request() returns null the state tells whether
 * an answer is still to come. A generation number discards answers to superseded requests.
 */
#include "inspect/facerequest.h"

#include "library/font.h"
#include "library/fontconversion.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

QString text(const char *source) { return QCoreApplication::translate("FaceRequest", source); }

} // namespace

FaceRequest::FaceRequest(QObject *parent) : QObject(parent), m_alive(std::make_shared<bool>(true)) {}

// The pending calls share this flag and outlive the object. It is a plain bool, so the object must
// be destroyed on the application's thread, where the flag is read.
FaceRequest::~FaceRequest() { *m_alive = false; }

TextEngine::FacePtr FaceRequest::request(const FontPtr &font)
{
    // Counted even for a null font, so any conversion still running for an earlier request is
    // ignored when it ends.
    ++m_generation;
    m_font = font;
    m_face = nullptr;
    m_message.clear();
    m_state = State::None;
    if (!font)
        return nullptr;
    TextEngine::FaceCache &cache = TextEngine::FaceCache::shared();
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    const QString converted = font->isNotDownloadedFromServer() ? QString() : font->pathConvertedForDisplay();
    // The cache's own load (which also tells a face of a removed container that had the same
    // id) for faces with sfnt data of their own, server faces not here yet, and faces whose
    // conversion is made or known to fail.
    const TextEngine::FacePtr cached = cache.cachedFace(key);
    // A font without a PostScript name cannot be compared, so its cached face is accepted.
    const bool sameFace = cached && (font->psName().isEmpty() || cached->postScriptName() == font->psName());
    if (converted.isEmpty() || sameFace || cache.hasFailed(key) || FontConversion::shared().cached(converted)) {
        m_face = cache.faceForFont(font);
        settle(converted, QString());
        return m_face;
    }
    m_state = State::Converting;
    m_message = text("Converting the font for display…");
    const quint64 generation = m_generation;
    const bool started = Threads::WorkerPool::shared().start(
        [this, alive = m_alive, font, generation, converted] {
            const FontConversion::Result result = FontConversion::shared().convert(converted);
            // Only then: a conversion that failed would run once more in the face's load.
            if (result.ok())
                TextEngine::FaceCache::shared().faceForFont(font);
            const QString error = result.error;
            // Queued on the application object because this one may be gone by now; the worker
            // passes the pointer on without using it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive, font, generation, error] {
                    if (*alive)
                        conversionEnded(font, generation, error);
                },
                Qt::QueuedConnection);
        });
    // No finished() follows here; the caller finds the failure in the state.
    if (!started) {
        m_state = State::Failed;
        m_message = text("This font cannot be shown: no thread could convert it.");
    }
    return nullptr;
}

void FaceRequest::settle(const QString &convertedPath, const QString &error)
{
    // A font still on the server fails without a message.
    if (m_face || (m_font && m_font->isNotDownloadedFromServer())) {
        m_state = m_face ? State::Ready : State::Failed;
        m_message.clear();
        return;
    }
    m_state = State::Failed;
    m_message.clear();
    if (convertedPath.isEmpty())
        return;
    const std::optional<FontConversion::Result> result = FontConversion::shared().cached(convertedPath);
    // The most specific reason comes first: the error of the conversion just run, then a missing
    // converter, then the recorded result.
    if (!error.isEmpty())
        m_message = error;
    else if (!FontConversion::converterInstalled())
        m_message = FontConversion::converterMissingText();
    else if (result && !result->ok())
        m_message = result->error;
    else if (result)
        m_message = text("This font cannot be shown: its converted copy cannot be read.");
    else
        m_message = text("This font cannot be shown: it could not be converted.");
}

void FaceRequest::conversionEnded(const FontPtr &font, quint64 generation, const QString &error)
{
    // Asking twice for the same font leaves the font equal, so only the generation tells the older
    // answer apart.
    if (generation != m_generation || font != m_font)
        return;
    // Only looks up what the worker loaded, which keeps the loading off this thread.
    m_face = TextEngine::FaceCache::shared().cachedFace(TextEngine::keyForFont(*font));
    settle(font->pathConvertedForDisplay(), error);
    emit finished();
}
