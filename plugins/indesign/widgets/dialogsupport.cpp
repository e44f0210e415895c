#include "dialogsupport.h"

#include "idobserver.h"
#include "korvel.h"

#include <algorithm>
#include <vector>

namespace TPX {

namespace {

// The one listener the plug-in registers with the notify handler: it hands each notice to
// the dialogs open at that moment. Dialogs come and go at once, whatever the handler
// queues, so a new dialog never loses its notices to an old one's removal.
class OpenDialogs final : public ITPXChangeNotifier
{
public:
    static OpenDialogs &instance()
    {
        static OpenDialogs *dialogs = [] {
            auto *made = new OpenDialogs; // lives as long as the handler may call it
            NotifiyHandlerFactory::getNotifyHandler(false)->registerNotifier(made);
            return made;
        }();
        return *dialogs;
    }
    void add(DialogListener *listener) { m_open.push_back(listener); }
    void remove(DialogListener *listener) { m_open.erase(std::remove(m_open.begin(), m_open.end(), listener), m_open.end()); }
    void OnTPXNotify(const std::string &notice) override
    {
        const std::vector<DialogListener *> now = m_open;
        for (DialogListener *listener : now)
            if (std::find(m_open.begin(), m_open.end(), listener) != m_open.end())
                listener->OnTPXNotify(notice);
    }

private:
    std::vector<DialogListener *> m_open;
};

} // namespace

DialogListener::DialogListener(QObject *parent, std::function<void()> onNotice)
    : QObject(parent), m_onNotice(std::move(onNotice))
{
    // The application's notices wait on the bus until the host's thread reads them.
    m_noticePump.setInterval(100);
    connect(&m_noticePump, &QTimer::timeout, this, [] {
        try {
            NotifiyHandlerFactory::getNotifyHandler(false)->push();
        } catch (const std::exception &e) {
            Logger::log("DialogListener", std::string("notice failed: ") + e.what(), 1);
        }
    });
    m_idleTask.setSingleShot(true);
    connect(&m_idleTask, &QTimer::timeout, this, [this] {
        int next = RefreshIdleTask::kInterval;
        try {
            next = RefreshIdleTask::RunTask();
        } catch (const std::exception &e) {
            Logger::log(RefreshIdleTask::TaskName(), e.what(), 1);
        }
        if (m_attached)
            m_idleTask.start(next);
    });
}

DialogListener::~DialogListener() { AutoDetach(); }

void DialogListener::AutoAttach()
{
    if (m_attached)
        return;
    m_attached = true;
    // The idle task starts afresh with every dialog, first at the host's next idle time.
    m_idleTask.start(0);
    m_noticePump.start();
    OpenDialogs::instance().add(this);
}

void DialogListener::AutoDetach()
{
    if (!m_attached)
        return;
    m_attached = false;
    m_noticePump.stop();
    m_idleTask.stop();
    OpenDialogs::instance().remove(this);
}

void DialogListener::OnTPXNotify(const std::string &)
{
    if (!m_attached || !m_onNotice)
        return;
    try {
        m_onNotice();
    } catch (const std::exception &e) {
        Logger::log("DialogListener", std::string("notice failed: ") + e.what(), 1);
    }
}

} // namespace TPX
