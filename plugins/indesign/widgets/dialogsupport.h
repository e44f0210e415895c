#pragma once

// What every dialog of the plug-in needs while it is open: the application's change notices
// read on the host's thread, the idle rescan of the host's fonts, and registration as a
// listener for as long as the dialog shows.
#include "tpxnotifyhandler.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace TPX {

class DialogListener final : public QObject
{
public:
    // `onNotice` runs for every notice, on the dialog's thread.
    DialogListener(QObject *parent, std::function<void()> onNotice);
    ~DialogListener() override;
    // Listening and rescanning from the dialog's opening to its closing.
    void AutoAttach();
    void AutoDetach();
    void OnTPXNotify(const std::string &notice);

private:
    std::function<void()> m_onNotice;
    QTimer m_noticePump;
    QTimer m_idleTask;
    bool m_attached = false;
};

} // namespace TPX
