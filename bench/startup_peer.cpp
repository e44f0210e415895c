// The peer of bench_startup: a minimal Qt program that shows an empty main window and says so.
#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    std::fprintf(stderr, "typarium: ready\n");
    std::fflush(stderr);
    return app.exec();
}
