// The peer of bench_startup: a minimal Qt program that shows a main window and says so.
// Empty, it never asks for a font, so Qt never reads fontconfig's list; with "--label" it
// shows one line of text, as any window with text does, and reads the list first.
// Built with PEER_WITH_WEB_ENGINE, it registers a URL scheme with Qt WebEngine before the
// application object, as Typarium does for its web preview: the engine's libraries are then
// linked and loaded at start, though no web view is ever made.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#ifdef PEER_WITH_WEB_ENGINE
#include <QWebEngineUrlScheme>
#endif

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool withLabel = argc > 1 && std::strcmp(argv[1], "--label") == 0;
#ifdef PEER_WITH_WEB_ENGINE
    QWebEngineUrlScheme scheme("peerfont");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    QMainWindow window;
    if (withLabel)
        window.setCentralWidget(new QLabel(QStringLiteral("Typarium")));
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    std::fprintf(stderr, "typarium: ready\n");
    std::fflush(stderr);
    return app.exec();
}
