// The streaming application's announcements on the session bus, sent as that program sends
// them: heard only from the owner of its bus name, a malformed one ignored, and a heard one
// seen in the source list's badge and in the activation of its fonts in the library list.
#include "userpaths.h"

#include "activation/nimbrelcontroller.h"
#include "platform/paths.h"
#include "platform/streamingannouncements.h"
#include "shell/documentopener.h"
#include "testenv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace streaming_test {

using namespace UserPaths;

namespace {

using Announcement = QVariantMap;

// Another program on the application's bus; the streaming application when it owns its name.
class Program
{
public:
    Program(const QString &connectionName, bool ownsStreamingName)
        : m_name(connectionName),
          m_bus(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), connectionName))
    {
        if (ownsStreamingName)
            m_owns = m_bus.registerService(StreamingAnnouncements::serviceName());
    }
    ~Program() { QDBusConnection::disconnectFromBus(m_name); }
    bool connected() const { return m_bus.isConnected(); }
    bool owns() const { return m_owns; }

    void announce(const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(StreamingAnnouncements::objectPath(),
                                                         StreamingAnnouncements::interfaceName(),
                                                         StreamingAnnouncements::signalName());
        signal.setArguments(arguments);
        m_bus.send(signal);
        // Out of this connection before the next program speaks.
        m_bus.interface()->serviceOwner(StreamingAnnouncements::serviceName());
    }
    void announce(const Announcement &userInfo) { announce(QVariantList{QVariant::fromValue(userInfo)}); }

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_owns = false;
};

Announcement fontsChanged(const QVariantList &added, const QVariantList &removed)
{
    return {{NimbrelController::kNotificationTypeKey, NimbrelController::kFontsChanged},
            {NimbrelController::kAddedFontsKey, added},
            {NimbrelController::kRemovedFontsKey, removed}};
}
QVariantMap font(const QString &contentId, const QString &name = QString())
{
    return {{NimbrelController::kContentIdKey, contentId}, {NimbrelController::kFontNameKey, name}};
}

// The streaming item's row as the source list paints it.
QImage nimbrelRowImage()
{
    const QModelIndex row = sourceRow(NimbrelController::sourceItemTitle());
    if (!row.isValid())
        return {};
    QRect rect = sourceList()->visualRect(row);
    rect.setLeft(0);
    rect.setRight(sourceList()->viewport()->width() - 1);
    return sourceList()->viewport()->grab(rect).toImage();
}

// Paint events a widget receives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The activation box of the streaming font's row.
Qt::CheckState shownActivation()
{
    return fontRow(QStringLiteral("TypariumSlant"), QStringLiteral("status"))
        .data(Qt::CheckStateRole)
        .value<Qt::CheckState>();
}

} // namespace

TEST(StreamingApplication, ItsAnnouncementsReachTheLibraryWindow)
{
    frame().raise();
    frame().activateWindow();
    // The streaming application has put one font into its folder, and the user opened it.
    const QString folder = Paths::dataHome() + QStringLiteral("/nimbrel");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Stream.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumSlant-Italic.ttf")), file));
    delegate().documentOpener()->openFiles({file});
    waitForEngine();
    // The user shows the streaming item (as Configure Source List does) and opens it.
    sources().setShowNimbrelItem(true);
    clickSource(NimbrelController::sourceItemTitle());
    ASSERT_TRUE(waitUntil([] { return fontRow(QStringLiteral("TypariumSlant")).isValid(); }, 30000))
        << shownTitles().join(u',').toStdString();
    EXPECT_EQ(shownActivation(), Qt::Unchecked);

    NimbrelController &link = NimbrelController::sharedController();
    ASSERT_FALSE(link.isRunning());
    const QImage notRunning = nimbrelRowImage();
    ASSERT_FALSE(notRunning.isNull());

    Program stranger(QStringLiteral("stranger"), false);
    Program streaming(QStringLiteral("streaming"), true);
    ASSERT_TRUE(stranger.connected() && streaming.owns());

    // Not heard: another program's announcement, and messages of other shapes, each naming a
    // font the library lacks so that hearing it would ask for an import.
    stranger.announce(fontsChanged({font(QString(), QStringLiteral("Elsewhere"))}, {}));
    const QVariantList malformed[] = {
        {QStringLiteral("fonts changed")},
        {QVariant::fromValue(Announcement{{NimbrelController::kNotificationTypeKey, QStringLiteral("15")},
                                          {NimbrelController::kAddedFontsKey,
                                           QVariantList{font(QString(), QStringLiteral("Elsewhere"))}}})},
        {QVariant::fromValue(fontsChanged({font(QString(), QStringLiteral("Elsewhere")), QStringLiteral("x")}, {}))},
        {QVariant::fromValue(fontsChanged({QVariantMap{{NimbrelController::kFontNameKey, 7}}}, {}))},
        {QVariant::fromValue(fontsChanged({font(QString(), QStringLiteral("Elsewhere"))}, {})), 1},
    };
    for (const QVariantList &arguments : malformed)
        streaming.announce(arguments);
    // Heard: a failed log-out only shows that the application runs, and the item is redrawn.
    PaintCount sourcePaints(sourceList()->viewport());
    streaming.announce(Announcement{{NimbrelController::kNotificationTypeKey, NimbrelController::kLogout},
                                    {NimbrelController::kLogoutSuccessKey, 0}});
    ASSERT_TRUE(waitUntil([&] { return link.isRunning() && sourcePaints.count > 0; }, 10000))
        << "the log-out notice to be heard and the source list redrawn";
    EXPECT_FALSE(link.shouldRefresh());
    const QImage running = nimbrelRowImage();
    EXPECT_NE(running, notRunning);

    // One of two announced fonts is in the library: it shows active, and the item asks for
    // an import of the other.
    const QString id = QFileInfo(file).completeBaseName();
    PaintCount listPaints(fontList()->viewport());
    streaming.announce(fontsChanged({font(id), font(QString(), QStringLiteral("Elsewhere"))}, {}));
    ASSERT_TRUE(waitUntil([&] { return link.shouldRefresh() && listPaints.count > 0; }, 10000))
        << "the activation to be heard and the library list redrawn";
    EXPECT_EQ(shownActivation(), Qt::Checked);
    EXPECT_NE(nimbrelRowImage(), running);

    // Deactivated by the streaming application.
    streaming.announce(fontsChanged({}, {font(id)}));
    EXPECT_TRUE(waitUntil([] { return shownActivation() == Qt::Unchecked; }, 10000))
        << "the deactivation to show in the library list";

    // A successful log-out ends it.
    streaming.announce(Announcement{{NimbrelController::kNotificationTypeKey, NimbrelController::kLogout},
                                    {NimbrelController::kLogoutSuccessKey, 1}});
    ASSERT_TRUE(waitUntil([&] { return !link.isRunning(); }, 10000)) << "the log-out to be heard";
}

} // namespace streaming_test
