#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>

// A key combination grabbed on the X11 root window: pressed anywhere in the session, it
// emits activated. Nothing is grabbed on other platforms.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Replaces the grabbed combination; false when there is no X11 display, the key has no
    // key code there, or another program holds the combination.
    bool registerKey(const QKeySequence &sequence);
    void unregisterKey();
    bool isRegistered() const { return m_keyCode != 0; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated();

private:
    unsigned m_keyCode = 0;
    unsigned m_modifiers = 0;
};
