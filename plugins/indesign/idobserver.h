#pragma once

// Keeps the suite's list in step with the host's font list while the dialogs are open.
#include "host/idhost.h"
#include "tpxfontinfo.h"

namespace TPX {

class FontChangeObserver final : public ID::IFontListObserver
{
public:
    void AutoAttach();
    void AutoDetach();
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsAttached() const { return m_attached; }
    // The host's font manager changed: rescan, carry the old records over, ask again, tell
    // the dialogs. Nothing thrown leaves it: the host called it.
    void Update(int change) override;

    // A rescan's records with the old list's state carried over, matched by sync id.
    static TPXFontList mergeRescan(const TPXFontList &oldList, const TPXFontList &newList);

private:
    ID::IFontMgr *m_attachedTo = nullptr;
    bool m_attached = false;
    bool m_enabled = false;
};

// The session's one observer.
FontChangeObserver &fontChangeObserver();

// Makes the host rescan its fonts while a dialog waits for them.
struct RefreshIdleTask
{
    static constexpr int kInterval = 5000;
    static const char *TaskName() { return "WaitingCloseThread"; }
    // Milliseconds until the next run.
    static int RunTask();
};

} // namespace TPX
