#pragma once

#include <QList>
#include <QUrl>

#include <memory>
#include <vector>

class StoreItem;

// What the store area shows: its layout, the lists' roots and selections and the two web
// pages. The back/forward history keeps these; the store item of the source list keeps the
// last one while another item is selected.
struct StoreInterfaceState
{
    bool valid = false;
    int current = 0;
    int top = -1;
    int middle = -1;
    int bottom = -1;
    bool split = false;
    // Selected rows as row paths from the root (family row, weight row, ...).
    QList<QList<int>> mainRows;
    QList<QList<int>> browserRows;
    std::shared_ptr<StoreItem> root;
    std::shared_ptr<StoreItem> browserRoot;
    // Empty: "about:blank".
    QUrl infoPage;
    QUrl storePage;
};

// The store window's back and forward history: at most 25 states; adding a state after
// going back drops the states ahead.
class StoreHistory
{
public:
    static constexpr int kMaximum = 25;

    void addItem(const StoreInterfaceState &state);
    // Replaces the shown state; nothing while the history is empty.
    void updateCurrent(const StoreInterfaceState &state);
    bool canGoBack() const { return m_current > 0; }
    bool canGoForward() const { return m_current >= 0 && m_current < int(m_items.size()) - 1; }
    // The state to show, or null at the history's end.
    const StoreInterfaceState *goBack();
    const StoreInterfaceState *goForward();
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    const StoreInterfaceState *current() const { return m_current >= 0 ? &m_items[size_t(m_current)] : nullptr; }

private:
    std::vector<StoreInterfaceState> m_items;
    int m_current = -1;
};
