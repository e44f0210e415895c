#pragma once

#include "activation/fontquerycontroller.h"
#include "library/font.h"

#include <QObject>

#include <functional>

// The font request window's state: the pending requests of other programs, one shown at a
// time in three pages (what to do, how to ignore, which font to activate). Every request
// waits on its request thread until this ends it.
class FontRequestController : public QObject
{
    Q_OBJECT
public:
    enum Page { InitialPage, IgnorePage, SelectFontPage };
    // First-page options, by tag.
    enum Option { IgnoreOption = 0, ActivateOption = 1, StoreOption = 2 };
    enum ForwardAction { GoToIgnore, GoToSelectFont, GoToStore, GoToActivate, Ignore };

    // What a request's pages looked like when another request was made current.
    struct PageState
    {
        bool saved = false;
        bool backVisible = false;
        bool forwardEnabled = true;
        ForwardAction action = GoToIgnore;
        int option = IgnoreOption;
        int ignoreType = 1;
        Page page = InitialPage;
    };
    struct Request
    {
        FontQueryController::RequestInfosPtr infos;
        PageState state;
    };

    explicit FontRequestController(QObject *parent = nullptr);
    ~FontRequestController() override;

    // Seams for what this round has no client for: the font store. Without one the store
    // search is never offered.
    std::function<bool()> storeAvailable;
    std::function<void(const QString &psName)> searchStore;
    // Brings a requesting program (its path and the process that asked) to the front once
    // its request was answered; nothing happens without it.
    std::function<void(const QString &path, qint64 pid)> bringApplicationToFront;

    void addNewRequest(const FontQueryController::RequestInfosPtr &infos);
    // Ends every pending request unanswered and closes (the application quits: no request
    // thread may be left waiting).
    void endAllRequests();
    // The library's fonts for a request, looked up again at every call.
    FontList fontsForRequest(const FontQueryController::RequestInfosPtr &infos) const;

    // Notifications of the engine.
    void refreshNumberOfFonts();
    void removeAllRequestsWithActiveFonts();

    // The user's actions.
    void changeFirstOption(int tag);
    void forward();
    void goBackToFirstPage();
    void selectRequest(int index);
    void selectFont(int index);
    void setIgnoreType(int type);
    void setApplyToAll(bool on);

    // What the window shows.
    const QList<Request> &requests() const { return m_requests; }
    int currentIndex() const;
    FontQueryController::RequestInfosPtr current() const { return m_current; }
    bool isOpen() const { return !m_requests.isEmpty(); }
    bool drawerOpen() const { return m_requests.size() >= 2; }
    Page page() const { return m_page; }
    int option() const { return m_option; }
    bool optionEnabled(int tag) const;
    int numberOfFontsFound() const { return m_numberFound; }
    FontList fonts() const { return m_fonts; }
    int selectedFont() const { return m_selectedFont; }
    bool backVisible() const { return m_backVisible; }
    bool forwardEnabled() const { return m_forwardEnabled; }
    ForwardAction forwardAction() const { return m_action; }
    QString forwardTitle() const;
    int ignoreType() const { return m_ignoreType; }
    bool applyToAll() const { return m_applyToAll; }
    bool applyToAllEnabled() const { return m_requests.size() >= 2; }

signals:
    // Anything shown changed.
    void changed();
    // A first request arrived: the window opens, centred, in front.
    void opened();
    // A further request arrived: the window comes to the front.
    void raised();
    // The last request ended.
    void closed();

private:
    void goToSelectFontFromTable();
    void goToActivate();
    void goToIgnore();
    void goToStore();
    void ignore();
    void reloadStateForCurrent();
    void saveCurrentState();
    void selectNextRequestOrCloseWindow();
    void removeRequest(const FontQueryController::RequestInfosPtr &infos);
    bool storeShown() const;
    void front(const FontQueryController::RequestInfosPtr &infos) const;

    QList<Request> m_requests;
    FontQueryController::RequestInfosPtr m_current;
    Page m_page = InitialPage;
    int m_option = IgnoreOption;
    int m_numberFound = 0;
    FontList m_fonts;
    int m_selectedFont = -1;
    bool m_backVisible = false;
    bool m_forwardEnabled = true;
    ForwardAction m_action = GoToIgnore;
    int m_ignoreType = 1;
    bool m_applyToAll = false;
};
