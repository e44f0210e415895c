/*
 * Answers font requests of the preview's own scheme from memory and keeps other kinds of request
 * away from it. The scheme is registered first; later FontRequestGuard blocks requests that are
 * not for fonts, and FontSchemeHandler looks up the rest in the registry. Each request ends in one
 * reply or failure, followed by one requestAnswered signal.
 */
#include "webpreview/widgets/fontschemehandler.h"

#include "library/font.h"
#include "webpreview/previewfontregistry.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

// Judges by the first four bytes; data with another signature, or shorter than four bytes, is
// reported as TrueType.
QByteArray contentTypeOf(const QByteArray &data)
{
    if (data.startsWith("OTTO"))
        return "font/otf";
    if (data.startsWith("wOFF"))
        return "font/woff";
    if (data.startsWith("wOF2"))
        return "font/woff2";
    return "font/ttf";
}

} // namespace

// The registry is held by reference and must outlive the handler.
FontSchemeHandler::FontSchemeHandler(const PreviewFontRegistry &registry, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_registry(registry)
{
}

void FontSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const FontPtr font = m_registry.fontForRequest(job->requestUrl(), job->initiator());
    if (!font) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        emit requestAnswered(job->requestUrl(), false);
        return;
    }
    const QByteArray data = font->fontDataForWebPreview();
    if (data.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        emit requestAnswered(job->requestUrl(), false);
        return;
    }
    // The engine reads the buffer after this function has returned, so it belongs to the job and
    // is deleted with it.
    auto *buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(contentTypeOf(data), buffer);
    emit requestAnswered(job->requestUrl(), true);
}

void FontSchemeHandler::registerScheme()
{
    // An unknown scheme comes back with an empty name, so equal names mean that an earlier call
    // has registered it.
    if (QWebEngineUrlScheme::schemeByName(PreviewFontRegistry::kScheme).name()
        == PreviewFontRegistry::kScheme)
        return;
    QWebEngineUrlScheme scheme(PreviewFontRegistry::kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that https pages may load it; CORS-enabled, as web fonts are fetched in
    // CORS mode from the page's origin.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void FontRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.requestUrl().scheme() == QLatin1String(PreviewFontRegistry::kScheme)
        && info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeFontResource)
        info.block(true);
}
