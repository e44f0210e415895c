// The loopback store as a process of its own, for tests that drive the application against a
// store it shares no event loop with. Its certificate goes to the file named by the first
// argument. It reads commands, one a line, from its standard input and reports on its standard
// output:
//   failure <code> <none|hold|badgateway|trickle|huge|errorpage>   how a request code fails
//   archive <file>                                   the zip every order download answers with
//   weight <materialnr>|<name>|<price>|<family>      a weight of the catalogue the cart sells
// and it writes "ready <address>" once it listens, "request <code>" for each request answered,
// "cart <numbers>" after each, and "held-closed <count>" as a request never answered is hung up.
#include "carthandlers.h"
#include "storecatalogue.h"

#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QVariantMap signedInReply()
{
    return {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}};
}

std::optional<StoreService::Failure> failureNamed(const QByteArray &name)
{
    static const QHash<QByteArray, StoreService::Failure> names{
        {"none", StoreService::Failure::None},           {"hold", StoreService::Failure::Hold},
        {"badgateway", StoreService::Failure::BadGateway}, {"trickle", StoreService::Failure::Trickle},
        {"huge", StoreService::Failure::Huge},           {"errorpage", StoreService::Failure::ErrorPage}};
    const auto found = names.constFind(name);
    return found == names.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CERTIFICATE-FILE\n", argv[0]);
        return 2;
    }
    QFile certificate(QFile::decodeName(argv[1]));
    if (!certificate.open(QIODevice::WriteOnly)
        || certificate.write(StoreTestCertificate::shared().certificate.toPem()) < 0)
        return 1;
    certificate.close();

    StoreService service;
    StoreCatalogue::servePictures(service);
    const QUrl home(service.url() + QStringLiteral("home.html"));
    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}}), 200, {}});
    service.setPathAnswer("/typarium/home.html",
                          {"<html><body>Home</body></html>", 200, {{"Content-Type", "text/html"}}});
    // The catalogue's searches beside the cart's requests; every sign-in succeeds.
    CartStore cart(service, [&service](const StoreService::Request &request) {
        StoreCatalogue::answer(service, request);
        if (request.code() == 2)
            service.setReply(2, signedInReply());
    });
    service.addRequestObserver([&cart](const StoreService::Request &request) {
        report("request " + QByteArray::number(request.code()));
        report("cart " + cart.cart().join(QLatin1Char(',')).toUtf8());
    });
    int held = 0;
    QTimer heldWatch;
    QObject::connect(&heldWatch, &QTimer::timeout, &app, [&] {
        if (service.heldRequestsClosed() != held)
            report("held-closed " + QByteArray::number(held = service.heldRequestsClosed()));
    });
    heldWatch.start(50);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // The test is gone: so is its store.
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end).trimmed();
            const qsizetype space = line.indexOf(' ');
            const QByteArray command = line.left(space), rest = space < 0 ? QByteArray() : line.mid(space + 1);
            if (command == "failure") {
                const QList<QByteArray> words = rest.split(' ');
                if (const auto failure = failureNamed(words.value(1)))
                    service.setFailure(words.value(0).toInt(), *failure);
            } else if (command == "archive") {
                QFile zip(QFile::decodeName(rest));
                if (zip.open(QIODevice::ReadOnly))
                    cart.setArchive(zip.readAll());
            } else if (command == "weight") {
                const QList<QByteArray> fields = rest.split('|');
                cart.addToCatalogue({QString::fromUtf8(fields.value(0)), QString::fromUtf8(fields.value(1)),
                                     QString::fromUtf8(fields.value(2)), QString::fromUtf8(fields.value(3))});
            } else {
                std::fprintf(stderr, "store peer: unknown command %s\n", line.constData());
                continue;
            }
            report("done " + command);
        }
    });
    report("ready " + service.url().toUtf8());
    return app.exec();
}
