/*
 * Holds the requests that wait for the user and steps through the pages on which one of them is
 * answered. addNewRequest queues a request, m_current marks the one shown, and forward() carries
 * out m_action, the next step chosen by the page and option. A request ends when the user ignores
 * it or when a notification reports that a matching font is active; both go through
 * FontQueryController, which releases the waiting thread. The state has no lock, so calls belong
 * on one thread, the main thread on which new requests are delivered.
 */
#include "activation/fontrequestcontroller.h"

#include "activation/eventfont.h"
#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"

#include <QCoreApplication>

#include <utility>

// A changed font count updates the offered options; a changed activation state ends requests,
// whether the font was activated here or elsewhere.
FontRequestController::FontRequestController(QObject *parent)
    : QObject(parent)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("NumberOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) { refreshNumberOfFonts(); });
    center.addObserver(this, QStringLiteral("ActivationStateOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) {
                           removeAllRequestsWithActiveFonts();
                       });
}

FontRequestController::~FontRequestController()
{
    // Observers go first: their callbacks hold this object and must not run while it is being
    // taken apart.
    NotificationCenter::defaultCenter().removeObserver(this);
    endAllRequests(); // nobody is left to answer
}

void FontRequestController::endAllRequests()
{
    if (m_requests.isEmpty())
        return;
    // The list is emptied before any lock opens, so a call that comes back in finds nothing left
    // to end.
    const QList<Request> pending = std::exchange(m_requests, {});
    for (const Request &request : pending)
        FontQueryController::sharedController().endRequestWithInfos(request.infos);
    m_current.reset();
    m_applyToAll = false;
    emit changed();
    emit closed();
}

// The flag repeats the kind of search chosen when the request was filtered. With the library
// hidden nothing is found, which also disables the Activate option.
FontList FontRequestController::fontsForRequest(const FontQueryController::RequestInfosPtr &infos) const
{
    if (!infos || !ServerListener::sharedController().showLibrary())
        return {};
    const FontController &engine = FontController::sharedController();
    return infos->searchForFullName ? engine.fontsWithFullName(infos->psName)
                                    : engine.fontsWithPsName(infos->psName);
}

// -1 tells that the current request has left the list; selectNextRequestOrCloseWindow relies on it
// to move on.
int FontRequestController::currentIndex() const
{
    for (qsizetype i = 0; i < m_requests.size(); ++i)
        if (m_requests[i].infos == m_current)
            return int(i);
    return -1;
}

// storeAvailable is an optional callback; while it is unset the store is not offered.
bool FontRequestController::storeShown() const
{
    return storeAvailable && storeAvailable() && ServerListener::sharedController()._showFontStore();
}

void FontRequestController::front(const FontQueryController::RequestInfosPtr &infos) const
{
    if (bringApplicationToFront && infos)
        bringApplicationToFront(infos->path, infos->pid);
}

bool FontRequestController::optionEnabled(int tag) const
{
    switch (tag) {
    case IgnoreOption: return true;
    case ActivateOption: return m_numberFound > 0;
    case StoreOption: return storeShown();
    default: return false;
    }
}

// GoToIgnore and GoToSelectFont only lead to a further page and so read "Continue".
QString FontRequestController::forwardTitle() const
{
    switch (m_action) {
    case GoToStore: return localizedString("Search in Store");
    case GoToActivate: return localizedString("Activate");
    case Ignore: return localizedString("Ignore");
    default: return localizedString("Continue");
    }
}

// Only the first request becomes current. One that arrives while the user is on the ignore page
// joins the list and leaves that page as it is; the signal is then raised() instead of opened().
void FontRequestController::addNewRequest(const FontQueryController::RequestInfosPtr &infos)
{
    if (!infos)
        return;
    m_requests.append({infos, {}});
    if (m_requests.size() == 1) {
        m_current = infos;
        reloadStateForCurrent();
    }
    if (m_requests.size() < 2)
        m_applyToAll = false;
    emit changed();
    emit(m_requests.size() == 1 ? opened() : raised());
}

// Limited to the first page, so that a library change does not pull the user off a later one.
// Going from 0 to 2 matches selects Activate; going back to 0 selects Ignore, while a chosen Store
// option stays.
void FontRequestController::refreshNumberOfFonts()
{
    if (!m_current || m_page != InitialPage)
        return;
    m_numberFound = int(fontsForRequest(m_current).size());
    if (m_numberFound > 0) {
        m_option = ActivateOption;
        m_action = GoToSelectFont;
    } else if (m_option == ActivateOption) {
        m_option = IgnoreOption;
        m_action = GoToIgnore;
    }
    emit changed();
}

void FontRequestController::removeAllRequestsWithActiveFonts()
{
    if (m_requests.isEmpty())
        return;
    // Iterates over a copy, because removeRequest changes m_requests inside the loop.
    const QList<Request> pending = m_requests;
    for (const Request &request : pending) {
        const FontList fonts = fontsForRequest(request.infos);
        if (std::any_of(fonts.begin(), fonts.end(), [](const FontPtr &f) { return f->isActive(); })) {
            FontQueryController::sharedController().endRequestWithInfos(request.infos);
            removeRequest(request.infos);
        }
    }
    selectNextRequestOrCloseWindow();
}

void FontRequestController::changeFirstOption(int tag)
{
    if (m_page != InitialPage || !optionEnabled(tag))
        return;
    m_option = tag;
    m_action = tag == ActivateOption ? GoToSelectFont : tag == StoreOption ? GoToStore : GoToIgnore;
    emit changed();
}

// m_action names the step to come, not the page shown: with Activate chosen, the first call opens
// the font table and the second activates the selected font.
void FontRequestController::forward()
{
    if (!m_current || !m_forwardEnabled)
        return;
    switch (m_action) {
    case GoToIgnore: goToIgnore(); break;
    case GoToSelectFont: goToSelectFontFromTable(); break;
    case GoToStore: goToStore(); break;
    case GoToActivate: goToActivate(); break;
    case Ignore: ignore(); break;
    }
}

void FontRequestController::goToSelectFontFromTable()
{
    m_fonts = fontsForRequest(m_current);
    m_selectedFont = m_fonts.isEmpty() ? -1 : 0;
    // The index is tested first, since first() must not be called on an empty list.
    m_forwardEnabled = m_selectedFont >= 0 && !m_fonts.first()->_isBroken();
    m_backVisible = true;
    m_action = GoToActivate;
    m_page = SelectFontPage;
    emit changed();
}

// An index outside the table clears the selection and disables the forward button, as does a
// broken font.
void FontRequestController::selectFont(int index)
{
    if (m_page != SelectFontPage)
        return;
    m_selectedFont = index >= 0 && index < m_fonts.size() ? index : -1;
    m_forwardEnabled = m_selectedFont >= 0 && !m_fonts[m_selectedFont]->_isBroken();
    emit changed();
}

// The button state covers broken fonts only, so the container is checked here. The whole container
// is activated, not just the selected font.
void FontRequestController::goToActivate()
{
    if (m_selectedFont < 0 || m_selectedFont >= m_fonts.size())
        return;
    const FontPtr font = m_fonts[m_selectedFont];
    if (font->_isBroken() || !EventFont::fontHasValidContainer(*font))
        return;
    const ActivationObjectList objects{ActivationObject(font->container())};
    FontController::sharedController().activateContainersFromSystemRequest(objects, false, false,
                                                                            true, true, true);
    HostActivation::addFontRequestForPath(m_current->path, objects, false);
    // The request ends when the activation is announced.
}

void FontRequestController::goToIgnore()
{
    m_backVisible = true;
    m_action = Ignore;
    m_page = IgnorePage;
    emit changed();
}

void FontRequestController::goToStore()
{
    // Asked again, as the store may have been hidden after the option was chosen.
    if (!storeShown())
        return;
    if (searchStore)
        searchStore(m_current->psName);
    // The request stays pending until its font becomes active or the user ignores it.
}

// The next step is derived again from the option, which the later pages leave alone. Forward is
// enabled again because a broken or missing font may have disabled it.
void FontRequestController::goBackToFirstPage()
{
    m_page = InitialPage;
    m_backVisible = false;
    m_forwardEnabled = true;
    m_action = m_option == ActivateOption ? GoToSelectFont
               : m_option == StoreOption  ? GoToStore
                                          : GoToIgnore;
    emit changed();
}

// The range matches the types that endRequestWithInfosIgnoreType understands.
void FontRequestController::setIgnoreType(int type)
{
    if (type < 1 || type > 4)
        return;
    m_ignoreType = type;
    emit changed();
}

void FontRequestController::setApplyToAll(bool on)
{
    m_applyToAll = on && applyToAllEnabled();
    emit changed();
}

void FontRequestController::selectRequest(int index)
{
    if (index < 0 || index >= m_requests.size() || m_requests[index].infos == m_current)
        return;
    // Must come before m_current changes, since the state is filed under the current request.
    saveCurrentState();
    m_current = m_requests[index].infos;
    reloadStateForCurrent();
    emit changed();
}

void FontRequestController::ignore()
{
    FontQueryController &queries = FontQueryController::sharedController();
    const int type = m_ignoreType;
    // Each request is ended with its own program and font: type 3 for three different requests
    // stores three rules.
    if (m_applyToAll) {
        const QList<Request> pending = m_requests;
        for (const Request &request : pending) {
            front(request.infos);
            queries.endRequestWithInfosIgnoreType(request.infos, type);
        }
        m_current.reset();
        m_requests.clear();
        m_applyToAll = false;
        emit changed();
        emit closed();
        return;
    }
    const FontQueryController::RequestInfosPtr current = m_current;
    front(current);
    queries.endRequestWithInfosIgnoreType(current, type);
    removeRequest(current);
    // Type 4 covers the font in every program, so other requests for it are settled too. If A and
    // B wait for font X and C for Y, ignoring X for A also ends B and leaves C.
    if (type == 4) {
        const QList<Request> pending = m_requests;
        for (const Request &request : pending) {
            if (request.infos->psName != current->psName)
                continue;
            queries.endRequestWithInfosIgnoreType(request.infos, 4);
            removeRequest(request.infos);
        }
    }
    selectNextRequestOrCloseWindow();
}

// Only takes the entry off the list. The caller has to end the request beforehand and call
// selectNextRequestOrCloseWindow afterwards, as m_current may still point to it.
void FontRequestController::removeRequest(const FontQueryController::RequestInfosPtr &infos)
{
    m_requests.removeIf([&](const Request &r) { return r.infos == infos; });
}

void FontRequestController::saveCurrentState()
{
    const int index = currentIndex();
    // With a single request there is none to switch to, so nothing needs keeping.
    if (m_requests.size() < 2 || index < 0)
        return;
    PageState &state = m_requests[index].state;
    state.saved = true;
    state.backVisible = m_backVisible;
    state.forwardEnabled = m_forwardEnabled;
    state.action = m_action;
    state.option = m_option;
    state.ignoreType = m_ignoreType;
    state.page = m_page;
}

void FontRequestController::reloadStateForCurrent()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    const PageState &state = m_requests[index].state;
    // Counted afresh instead of being saved, since the library may have changed while another
    // request was shown.
    m_numberFound = int(fontsForRequest(m_current).size());
    m_backVisible = state.saved && state.backVisible;
    m_forwardEnabled = !state.saved || state.forwardEnabled;
    if (state.saved) {
        m_option = state.option;
        m_action = state.action;
    } else if (m_numberFound > 0) {
        m_option = ActivateOption;
        m_action = GoToSelectFont;
    } else {
        m_option = IgnoreOption;
        m_action = GoToIgnore;
    }
    // A saved Store option falls back to Ignore when the store is no longer shown; otherwise
    // forward would lead nowhere.
    if (m_option == StoreOption && !storeShown()) {
        m_option = IgnoreOption;
        if (m_action == GoToStore)
            m_action = GoToIgnore;
    }
    // A request seen for the first time starts with "only this time", so a lasting type picked for
    // another one does not carry over.
    m_ignoreType = state.saved ? state.ignoreType : 1;
    m_page = state.saved ? state.page : InitialPage;
    m_fonts = m_page == SelectFontPage ? fontsForRequest(m_current) : FontList();
    m_selectedFont = m_fonts.isEmpty() ? -1 : 0;
}

void FontRequestController::selectNextRequestOrCloseWindow()
{
    if (m_requests.size() < 2)
        m_applyToAll = false;
    // Kept beyond the reset: the program is brought to the front after the window has closed and
    // needs the path and process id.
    const FontQueryController::RequestInfosPtr last = m_current;
    if (m_requests.isEmpty()) {
        m_current.reset();
        emit changed();
        emit closed();
        front(last);
        return;
    }
    // If the current request is still pending, its page stays as the user left it.
    if (currentIndex() < 0) {
        m_current = m_requests.first().infos;
        reloadStateForCurrent();
    }
    emit changed();
}
