// The peer of bench_startup: a minimal Qt program that shows a main window and says so.
// Empty, it never asks for a font, so Qt never reads fontconfig's list; with "--label" it
// shows one line of text, as any window with text does, and reads the list first.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool withLabel = argc > 1 && std::strcmp(argv[1], "--label") == 0;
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
