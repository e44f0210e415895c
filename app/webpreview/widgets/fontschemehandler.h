#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

class PreviewFontRegistry;

// Serves the fonts of the page shown in the web preview from memory under "tpxfile://":
// only addresses of the current page's key, asked by that page; anything else is denied.
class FontSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    FontSchemeHandler(const PreviewFontRegistry &registry, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Registers the scheme; must run before the application object is made.
    static void registerScheme();

signals:
    // Every request that reached the handler, and whether font data went back.
    // Unconnected: for tests, which check what the scheme served and refused.
    void requestAnswered(const QUrl &url, bool served);

private:
    const PreviewFontRegistry &m_registry;
};

// Lets "tpxfile://" addresses through only as fonts: a script, frame, image or fetch of
// such an address is blocked before it reaches the handler.
class FontRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
