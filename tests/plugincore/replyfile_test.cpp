// Replies handed over as sealed memory files: the application's endpoint writing them, the
// plug-in core reading them and refusing files a peer should not hand it, and the fallback to
// the reply in the message with an application that does not make them.
#include "fakeapplication.h"
#include "privatebus.h"

#include "platform/hostbus.h"
#include "korvel.h"
#include "replyfile.h"
#include "tpxnotifyhandler.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <linux/magic.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <mutex>

namespace replyfile_test {

using namespace TPX;

namespace {

constexpr int kAllSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK;

// Each open descriptor with what it refers to, so that one the bus had open for a moment at the
// start and has closed since is not taken for the reply's file.
QStringList openDescriptors()
{
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (!target.isEmpty()) // the listing's own descriptor, closed by now
            open.append(fd + QStringLiteral(" -> ") + target);
    }
    return open;
}

// The descriptors open now that were not at `before`.
QStringList descriptorsOpenedSince(const QStringList &before)
{
    QStringList opened;
    for (const QString &fd : openDescriptors())
        if (!before.contains(fd))
            opened.append(fd);
    return opened;
}

// A memory file holding `text`, with `seals` added after writing (and the size set first when
// `size` is given).
int memoryFile(const QByteArray &text, int seals, off_t size = -1)
{
    const int fd = ::memfd_create("test-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
    if (size >= 0) {
        EXPECT_EQ(::ftruncate(fd, size), 0);
    }
    if (seals) {
        EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
    }
    return fd;
}

QString bigReply()
{
    QString reply = QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n");
    for (int i = 0; i < 4000; ++i)
        reply += QStringLiteral("\t<font>\n\t\t<psName>Grüße-%1 &amp; Ωmega 字体</psName>\n"
                                "\t\t<syncID>%1</syncID>\n\t</font>\n")
                     .arg(i);
    return reply + QStringLiteral("</cmd>\n");
}

// What the plug-in core makes of a reply carried in the message.
std::string cleanedInMessage(const QString &reply)
{
    return reply.isEmpty() ? std::string() : cleanReply(reply.toUtf8().toStdString());
}

// The application's request methods as another program might serve them: each answer is
// whatever the test puts into the reply message.
class Peer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium")

public:
    std::function<QVariant()> fileAnswer;
    QString textAnswer;
    QString fileError;
    int fileCalls = 0;
    int textCalls = 0;

public slots:
    void HandleEventFd(const QString &, const QString &, const QString &)
    {
        ++fileCalls;
        setDelayedReply(true);
        if (!fileError.isEmpty())
            connection().send(message().createErrorReply(fileError, QStringLiteral("refused")));
        else
            connection().send(message().createReply(fileAnswer()));
    }
    QString HandleEvent(const QString &, const QString &, const QString &)
    {
        ++textCalls;
        return textAnswer;
    }
};

class ReplyFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.address().isEmpty());
        m_app = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("application"));
        ASSERT_TRUE(m_app.isConnected());
        Logger::setSink([this](const std::string &, const std::string &message, int) {
            std::lock_guard guard(m_logLock);
            m_log += message + "\n";
        });
    }
    void TearDown() override
    {
        Logger::setSink(nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("application"));
    }

    void serve(QObject *application)
    {
        ASSERT_TRUE(m_app.registerObject(QString::fromLatin1(Bus::kPath), application,
                                         QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_app.registerService(QString::fromLatin1(Bus::kService)));
    }

    // A request from the plug-in core while this thread's event loop answers it.
    std::string send(const std::string &request = "<cmd>fontRequest</cmd>\n</cmd>\n")
    {
        std::future<std::string> reply =
            std::async(std::launch::async, [&] { return m_handler.SendToTpx(request); });
        while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return reply.get();
    }

    std::string takeLog()
    {
        std::lock_guard guard(m_logLock);
        return std::exchange(m_log, std::string());
    }

    PrivateBus m_bus;
    QDBusConnection m_app{QString()};
    BusTPXNotifyHandler m_handler;
    std::mutex m_logLock;
    std::string m_log;
};

} // namespace

TEST_F(ReplyFiles, TheApplicationsRepliesArriveWholeAndAsInTheMessage)
{
    HostBus application(m_app);
    QString answer;
    int handled = 0;
    application.setRequestHandler([&](const QString &, const QString &, const QString &) {
        ++handled;
        return answer;
    });
    ASSERT_TRUE(application.start());

    const QString big = bigReply();
    ASSERT_GT(big.toUtf8().size(), 256 * 1024);
    const QString replies[] = {QString(), QStringLiteral("<cmd>showRequestReply</cmd>\n</cmd>\n"), big};
    for (const QString &reply : replies) {
        SCOPED_TRACE(reply.left(40).toStdString());
        answer = reply;
        const int before = handled;
        EXPECT_EQ(send(), cleanedInMessage(reply));
        EXPECT_EQ(handled, before + 1);
    }
    EXPECT_EQ(takeLog().find("takes no reply files"), std::string::npos);

    // The file itself, as another program receives it: sealed, rewound, the whole text.
    QDBusConnection caller = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("caller"));
    const auto call = [&](const QString &eventClass, const QString &text) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            HostBus::serviceName(), HostBus::objectPath(), QStringLiteral("com.velmora.Typarium"),
            QStringLiteral("HandleEventFd"));
        message << eventClass << QStringLiteral("****") << text;
        return caller.call(message, QDBus::BlockWithGui);
    };
    const QDBusMessage reply = call(QStringLiteral("VTPX"), QStringLiteral("<cmd>fontRequest</cmd>"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto file = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0));
    ASSERT_TRUE(file.isValid());
    const int fd = file.fileDescriptor();
    EXPECT_EQ(::fcntl(fd, F_GET_SEALS) & kAllSeals, kAllSeals);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    QByteArray bytes(big.toUtf8().size() + 1, '\0');
    ASSERT_EQ(::read(fd, bytes.data(), size_t(bytes.size())), bytes.size() - 1);
    bytes.chop(1);
    EXPECT_EQ(bytes, big.toUtf8());

    // The request's checks are those of the reply in the message; refused requests are not
    // handled.
    const int before = handled;
    EXPECT_EQ(call(QStringLiteral("XTPX"), QString()).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(call(QStringLiteral("VTPX"), QString(HostBus::kMaximumRequestBytes + 1, u'x')).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"));
    EXPECT_EQ(handled, before);
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
}

TEST_F(ReplyFiles, AnOlderApplicationAnswersInTheMessageOnce)
{
    FakeApplication application; // an older application: no replies in files
    application.answer = bigReply();
    serve(&application);
    EXPECT_EQ(send(), cleanedInMessage(application.answer));
    EXPECT_EQ(application.calls, 1);
    EXPECT_NE(takeLog().find("takes no reply files"), std::string::npos);

    // While it runs, it is asked in the message straight away.
    application.answer = QStringLiteral("<cmd>showRequestReply</cmd>\n</cmd>\n");
    EXPECT_EQ(send(), cleanedInMessage(application.answer));
    EXPECT_EQ(application.calls, 2);
    EXPECT_EQ(takeLog().find("takes no reply files"), std::string::npos);

    // It quits and a newer one starts: files again. A refusal of the file's method is an
    // answer: the request is not sent again in the message.
    m_app.unregisterObject(QString::fromLatin1(Bus::kPath));
    ASSERT_TRUE(m_app.unregisterService(QString::fromLatin1(Bus::kService)));
    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
    m_app = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("application"));
    ASSERT_TRUE(m_app.isConnected());
    Peer refusing;
    refusing.fileError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    refusing.textAnswer = QStringLiteral("<cmd>showRequestReply</cmd>\n</cmd>\n");
    serve(&refusing);
    EXPECT_EQ(send(), "");
    EXPECT_EQ(refusing.fileCalls, 1);
    EXPECT_EQ(refusing.textCalls, 0);
    EXPECT_EQ(application.calls, 2);
}

TEST_F(ReplyFiles, FilesThePeerShouldNotHandOverGiveNoReply)
{
    const QByteArray text = "<cmd>showRequestReply</cmd>\n\t<psName>A</psName>\n</cmd>\n";
    const std::string good = cleanReply(text.toStdString());
    int keep = -1; // the far end of a pipe or socket, open while the reply is read
    const auto fdAnswer = [](int fd) {
        QDBusUnixFileDescriptor file;
        file.giveFileDescriptor(fd);
        return QVariant::fromValue(file);
    };
    const QString dir = QDir::homePath();
    // A plain file on a memory file system takes seals too, though none is set on it.
    struct statfs volume;
    ASSERT_EQ(::statfs(QFile::encodeName(dir).constData(), &volume), 0);
    const char *plainFileRefusal = volume.f_type == TMPFS_MAGIC ? "not sealed" : "not a memory file";
    struct Case
    {
        const char *name;
        std::function<QVariant()> answer;
        std::string reply;     // what the request yields
        const char *logged;    // the reason given, for refused files
    };
    const Case cases[] = {
        {"sealed memory file", [&] { return fdAnswer(memoryFile(text, kAllSeals)); }, good, nullptr},
        {"bytes that are not UTF-8 and a NUL",
         [&] {
             static const char bytes[] = "<cmd>r</cmd>\n\xff<a>b\0tail</a>\n</cmd>\n";
             return fdAnswer(memoryFile(QByteArray(bytes, sizeof bytes - 1), kAllSeals));
         },
         "<cmd>r\xEF\xBF\xBD<a>b", nullptr},
        {"unsealed memory file", [&] { return fdAnswer(memoryFile(text, 0)); }, "", "not sealed"},
        {"memory file only sealed against writing",
         [&] { return fdAnswer(memoryFile(text, F_SEAL_WRITE)); }, "", "not sealed"},
        {"memory file beyond the largest reply",
         [&] { return fdAnswer(memoryFile(text, kAllSeals, off_t(ReplyFile::kMaximumBytes) + 1)); },
         "", "too large"},
        {"plain file in the home folder",
         [&] {
             const QByteArray path = (dir + QStringLiteral("/reply.txt")).toUtf8();
             const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
             EXPECT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
             return fdAnswer(fd);
         },
         "", plainFileRefusal},
        {"descriptor of a path only",
         [&] {
             const int file = memoryFile(text, kAllSeals);
             const int fd = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(file)).constData(),
                                   O_PATH | O_CLOEXEC);
             ::close(file);
             return fdAnswer(fd);
         },
         "", "not a memory file"},
        {"pipe that never ends",
         [&] {
             int ends[2];
             EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
             keep = ends[1];
             return fdAnswer(ends[0]);
         },
         "", "not a regular file"},
        {"socket",
         [&] {
             int ends[2];
             EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
             keep = ends[1];
             return fdAnswer(ends[0]);
         },
         "", "not a regular file"},
        {"text instead of a file", [&] { return QVariant(QString::fromUtf8(text)); }, "",
         "unreadable answer"},
    };

    Peer peer;
    peer.fileAnswer = cases[0].answer;
    serve(&peer);
    send(); // the bus's own descriptors are open from here on
    const QStringList descriptors = openDescriptors();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer.fileCalls = peer.textCalls = 0;
        peer.fileAnswer = c.answer;
        takeLog();
        EXPECT_EQ(send(), c.reply);
        const std::string log = takeLog();
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // Answered: never asked again, nor in the message.
        EXPECT_EQ(peer.fileCalls, 1);
        EXPECT_EQ(peer.textCalls, 0);
        if (keep >= 0)
            ::close(std::exchange(keep, -1));
    }
    // Every descriptor that came with a reply is closed, on both ends; the bus's thread lets go
    // of the last ones a moment later, longer on a loaded machine.
    QDeadlineTimer deadline(30000);
    while (!descriptorsOpenedSince(descriptors).isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(descriptorsOpenedSince(descriptors), QStringList());
}

// A bus over TCP, which passes no descriptors.
TEST(ReplyFileBus, WithoutDescriptorPassingTheReplyComesInTheMessage)
{
    const QString dir = QDir::homePath() + QStringLiteral("/tcpbus");
    QDir().mkpath(dir);
    QFile config(dir + QStringLiteral("/session.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>tcp:host=127.0.0.1,port=0</listen>"
                 "<auth>ANONYMOUS</auth><allow_anonymous/><policy context=\"default\">"
                 "<allow send_destination=\"*\"/><allow own=\"*\"/><allow receive_sender=\"*\"/>"
                 "</policy></busconfig>\n");
    config.close();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                 QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted(30000) && daemon.waitForReadyRead(30000));
    const QByteArray address = daemon.readLine().trimmed();
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    {
        QDBusConnection app = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("tcpapp"));
        ASSERT_TRUE(app.isConnected());
        Peer peer;
        peer.textAnswer = QStringLiteral("<cmd>showRequestReply</cmd>\n\t<psName>B</psName>\n</cmd>\n");
        ASSERT_TRUE(app.registerObject(QString::fromLatin1(Bus::kPath), &peer, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(app.registerService(QString::fromLatin1(Bus::kService)));
        BusTPXNotifyHandler handler;
        std::future<std::string> reply =
            std::async(std::launch::async, [&] { return handler.SendToTpx("<cmd>showRequest</cmd>\n</cmd>\n"); });
        while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        EXPECT_EQ(reply.get(), cleanReply(peer.textAnswer.toStdString()));
        EXPECT_EQ(peer.fileCalls, 0);
        EXPECT_EQ(peer.textCalls, 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tcpapp"));
    daemon.kill();
    daemon.waitForFinished(2000);
    qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
}

TEST(ReplyFile, DescriptorsThatCannotBeExamined)
{
    std::string text = "left over", why;
    EXPECT_FALSE(ReplyFile::read(-1, text, why));
    EXPECT_TRUE(text.empty());
    const int fd = memoryFile("x", kAllSeals);
    ::close(fd);
    EXPECT_FALSE(ReplyFile::read(fd, text, why));
    EXPECT_NE(why.find("cannot be examined"), std::string::npos) << why;
}

} // namespace replyfile_test

#include "replyfile_test.moc"
