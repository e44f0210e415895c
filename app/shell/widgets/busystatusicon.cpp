#include "shell/widgets/busystatusicon.h"

#include "additions/localization.h"
#include "shell/appcontroller.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

BusyStatusIcon::BusyStatusIcon(AppController &app, QObject *parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setObjectName(QStringLiteral("busyStatusIcon"));
    m_icon->setToolTip(localizedString("Typarium is activating or deactivating fonts"));
    connect(&app, &AppController::statusItemChanged, this, [this](bool present) {
        // The window icon is decoded by then; the panel scales it to its own size.
        m_icon->setIcon(QApplication::windowIcon());
        m_icon->setVisible(present);
    });
    // The flash: the icon as drawn for a disabled control, then as it is.
    connect(&app, &AppController::statusItemEnabledChanged, this, [this](bool enabled) {
        const QIcon icon = QApplication::windowIcon();
        m_icon->setIcon(enabled ? icon : QIcon(icon.pixmap(32, QIcon::Disabled)));
    });
}

BusyStatusIcon::~BusyStatusIcon() = default;
