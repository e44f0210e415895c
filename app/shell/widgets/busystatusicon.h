#pragma once

#include <QObject>

class AppController;
class QSystemTrayIcon;

// The icon in the desktop's panel (its status area) while fonts are activated or
// deactivated: it appears and goes with the application's busy state and flashes while the
// work runs.
class BusyStatusIcon : public QObject
{
    Q_OBJECT
public:
    explicit BusyStatusIcon(AppController &app, QObject *parent = nullptr);
    ~BusyStatusIcon() override;

    QSystemTrayIcon *icon() const { return m_icon; }

private:
    QSystemTrayIcon *m_icon;
};
