// A program that misses a font, as a drawing program on the user's desktop: its window shows,
// it asks Typarium for the font over the session bus ("window <id>" on its output once asked)
// and says "answered" when Typarium has answered; with "--again" it asks once more two seconds
// later, as programs repeat their requests. It runs until it is ended.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString font = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Missing-Font");
    int asks = argc > 2 && QByteArrayView(argv[2]) == "--again" ? 2 : 1;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Font Requester"));
    window.resize(320, 200);
    window.show();
    std::function<void()> ask = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("com.velmora.Typarium"), QStringLiteral("/com/velmora/Typarium"),
            QStringLiteral("com.velmora.Typarium"), QStringLiteral("RequestFonts"));
        call << font << QString();
        // The user may take long over the answer.
        auto *answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 600000), &window);
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, &window, [&] {
            std::printf("answered\n");
            std::fflush(stdout);
            if (--asks > 0)
                QTimer::singleShot(2000, &window, ask);
        });
    };
    QTimer::singleShot(500, &window, [&] {
        std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        ask();
    });
    return app.exec();
}
