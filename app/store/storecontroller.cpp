/*
 * Drives the store window as one lazily made shared object: it holds the layout, lists, history
 * and preview pager, and tells the widgets of changes through signals. Searches and browser clicks
 * go through startRequest, which keeps a single connection; replies with families go to
 * showFamilies, which builds the list on a worker and hands it to setRootItem. Page descriptors
 * use a connection of their own. Late answers are sorted out by generation counters, one for
 * probes and one for each list. Layout, roots and selected tree paths together form a history
 * state, so changes to them have to reach addCurrentState or updateCurrentState.
 */
#include "store/storecontroller.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "store/storeconnection.h"
#include "store/storecartcontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "additions/corecontroller.h"
#include "store/storelinks.h"
#include "additions/userdefaults.h"
#include "store/storerequest.h"
#include "store/storesession.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Owned here: sharedController creates it on first use and resetShared deletes it, after which the
// next call to sharedController builds a fresh controller with default state.
StoreController *s_shared = nullptr;

// A reply without a "status" entry gives an empty map, so callers can pass the result on without
// checking for the key first.
QVariantMap statusOf(const QVariantMap &reply)
{
    return reply.value(QStringLiteral("status")).toMap();
}

// Turns stored tree paths back into rows of the model as it is now. A path that no longer leads to
// a row is dropped, so the result can be shorter than the input.
QModelIndexList rowsForPaths(const StoreResultModel &model, const QList<QList<int>> &paths)
{
    QModelIndexList rows;
    for (const QList<int> &path : paths)
        if (const QModelIndex row = model.rowForTreePath(path); row.isValid())
            rows.append(row);
    return rows;
}

} // namespace

StoreController &StoreController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreController();
    return *s_shared;
}

// References obtained from sharedController dangle after this. A list still being built on a
// worker is handled by the QPointer in showFamilies, which is null by the time the result is
// delivered.
void StoreController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreController::StoreController() : m_sort(StoreSearch::SortSettings::fromDefaults())
{
    StoreSession &session = StoreSession::sharedSession();
    // Both lists take their currency from the session. The lambda runs once by hand because
    // statusChanged only reports later changes, and the connection has this object as its context,
    // so it ends with the controller.
    const auto currency = [this, &session] {
        m_results.setCurrency(session.currency());
        m_browserResults.setCurrency(session.currency());
    };
    currency();
    connect(&session, &StoreSession::statusChanged, this, currency);
}

// --- Layout ---

void StoreController::switchToView(ViewType view)
{
    m_split = false;
    m_current = view;
    emit layoutChanged();
}

// A refused combination leaves the layout untouched and emits nothing. For example (SearchForm,
// NoView, Preview) is accepted, while (SearchForm, Preview, Preview) and (SearchForm, ResultList,
// NoView) are not.
void StoreController::switchToViews(ViewType top, ViewType middle, ViewType bottom)
{
    if (top == middle || top == bottom || middle == bottom || top == NoView || bottom == NoView)
        return;
    // Asking for the layout already shown is no change, so the widgets are not made to lay out
    // again.
    if (m_split && m_top == top && m_middle == middle && m_bottom == bottom)
        return;
    m_split = true;
    m_top = top;
    m_middle = middle;
    m_bottom = bottom;
    emit layoutChanged();
}

void StoreController::goSearch()
{
    emit storeItemWanted();
    switchToViews(SearchForm, ResultList, Preview);
    emit focusSearchField();
    // Has to follow switchToViews: selectedRows compares the selection's list with m_top. If the
    // last selection was made in the family browser, it now yields no rows and the preview is
    // built from no fonts.
    buildPreview(m_results.fontsForRows(selectedRows()), false);
    addCurrentState();
}

// Calls loadWebsite without `unlessMovedOn`, so the start page appears even if another view was
// chosen while its descriptor was loading.
void StoreController::goHome()
{
    emit storeItemWanted();
    loadWebsite();
}

// Swaps only the bottom view and rewrites the current history entry instead of adding one, so
// switching between page and preview takes no extra steps in the history.
void StoreController::showMoreInformation(bool show)
{
    if (!m_split)
        return;
    switchToViews(m_top, m_middle, show ? AboutWebView : Preview);
    updateCurrentState();
}

void StoreController::sourceItemSelected(SourceItem item, bool storeChose)
{
    if (item == SourceItem::Store && !storeChose) {
        // Choosing the store item ends what the window was waiting for.
        if (m_connection)
            m_connection->cancel();
    }
    // Worked out before m_firstVisit is cleared on the next lines; the probe's answer comes later
    // and needs the value from the time of the click.
    const bool firstVisit = item == SourceItem::Store && m_firstVisit && !storeChose;
    if (item == SourceItem::Store && !storeChose)
        m_firstVisit = false;
    if (firstVisit)
        switchToView(IdlePage);
    // Each selection takes a new number and only the latest may act. If the cart is chosen as
    // number 1 and the favourites as number 2 before the store answers, the answer for number 1 is
    // dropped and only the favourites load.
    const quint64 generation = ++m_probeGeneration;
    StoreSession::sharedSession().checkServerIsReachable(
        this, [this, item, storeChose, firstVisit, generation](StoreSession::Reachability answer) {
            if (generation != m_probeGeneration)
                return;
            if (answer != StoreSession::Reachability::Reachable) {
                // The user was told; the store item shows nothing until the store answers,
                // and the window says so with a way to ask again.
                m_firstVisit = true;
                // The retry passes false for `storeChose`, so it counts as the customer's own
                // choice. With m_firstVisit set again above, retrying the store item goes through
                // the idle page to the start page.
                reportFailure([this, item] { sourceItemSelected(item, false); });
                if (item != SourceItem::Store)
                    emit storeItemWantedAfterFailure();
                return;
            }
            clearFailure();
            switch (item) {
            case SourceItem::Store:
                // Unless the customer went on meanwhile (a search, the browser).
                if (firstVisit && !storeChose && !m_split && m_current == IdlePage)
                    loadWebsiteAndSignIn(true);
                return;
            case SourceItem::Favourites:
                StoreFavoritesController::sharedController().loadFavorites();
                return;
            case SourceItem::Cart:
                StoreCartController::sharedController().loadCart();
                return;
            case SourceItem::OrderHistory:
                StoreOrderHistoryController::sharedController().loadOrderHistory();
                return;
            case SourceItem::None:
                return;
            }
        });
}

// Empties the result list, then reaches the start page by one of two ways: directly when no
// sign-in is asked for or somebody is signed in, otherwise from the callbacks of the silent
// sign-in.
void StoreController::loadWebsiteAndSignIn(bool signIn)
{
    setRootItem(nullptr, false);
    StoreSignInController &signInController = StoreSignInController::sharedController();
    if (!signIn || signInController.signedIn()) {
        loadWebsite(true);
        return;
    }
    emit statusMessage(localizedString("Connecting..."));
    StoreSignInController::Delegate delegate;
    delegate.context = this;
    // Signed in or not, the start page follows, unless the customer went on meanwhile; a
    // failed sign-in has told the user.
    const auto website = [this] {
        if (!m_split && m_current == IdlePage)
            loadWebsite(true);
        else if (!requestRunning())
            emit statusMessage(QString());
    };
    delegate.silentSignInDone = [website] {
        emit StoreSignInController::sharedController().signedInNotice();
        website();
    };
    delegate.silentSignInInvalid = website;
    // An error loads no page; it only takes back the status text, unless a running request is
    // using it.
    delegate.silentSignInError = [this] {
        if (!requestRunning())
            emit statusMessage(QString());
    };
    signInController.silentlySignInAndNotify(delegate);
}

void StoreController::loadWebsite(bool unlessMovedOn)
{
    // The short way needs the web view to be on the start page still. Restoring a history state
    // can put another address in m_mainWebPage, and then the descriptor is read again.
    if (m_mainPageURL.isValid() && m_mainWebPage == m_mainPageURL) {
        switchToView(MainWebView);
        addCurrentState();
        return;
    }
    const QUrl descriptor(CoreController::sharedController().storeWebsiteURL());
    loadDescriptor(descriptor, [this, unlessMovedOn](const QUrl &page) {
        m_mainPageURL = page;
        m_mainWebPage = page;
        // Sent before the check for a customer who moved on, so the web view gets the page in
        // either case. The next loadWebsite then finds both addresses equal and only switches the
        // view.
        emit webPageWanted(MainWebView, page);
        // The page the store shows by itself waits for a customer who went on meanwhile.
        if (unlessMovedOn && (m_split || m_current != IdlePage))
            return;
        switchToView(MainWebView);
        addCurrentState();
    });
}

void StoreController::directlyLoadMoreInformation(const QString &descriptorAddress)
{
    if (descriptorAddress.isEmpty())
        return;
    // Different list items can name the same page. An address equal to m_infoWebPage is not
    // requested again, which keeps the web view from reloading while the selection moves.
    loadDescriptor(QUrl(descriptorAddress), [this](const QUrl &page) {
        if (page == m_infoWebPage)
            return;
        m_infoWebPage = page;
        emit webPageWanted(AboutWebView, page);
        updateCurrentState();
    });
}

// Compares whole host names in lower case, so a subdomain of the store's host does not match. Both
// the configured web site's host and that of the start page count as the store.
bool StoreController::isStoreAddress(const QUrl &url) const
{
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // Needed because m_mainPageURL is empty until the start page is known: its empty host would
    // otherwise equal the empty host of a malformed address.
    if (host.isEmpty())
        return false;
    return host == QUrl(CoreController::sharedController().storeWebsiteURL()).host().toLower()
           || host == m_mainPageURL.host().toLower();
}

// Runs beside m_connection rather than through startRequest, so loading a page neither replaces a
// search nor makes requestRunning true. `shown` is called only with an http or https page.
void StoreController::loadDescriptor(const QUrl &address, std::function<void(const QUrl &page)> shown)
{
    // The older descriptor is given up even if the new address is then refused, so its page cannot
    // appear after a later choice.
    if (m_descriptor)
        m_descriptor->abandon();
    // Only web addresses: a descriptor from a reply never names a local file.
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        return;
    StoreConnection::Options options;
    options.logReply = false;
    m_descriptor = StoreConnection::start(address, std::nullopt, QString(), this, options);
    emit statusMessage(localizedString("Connecting..."));
    StoreConnection *connection = m_descriptor;
    connect(connection, &StoreConnection::finished, this,
            [this, connection, address, shown](const StoreConnection::Result &result) {
                connection->deleteLater();
                // The status text is shared with startRequest. While a search is under way or its
                // list is being built, the text has to stay until endRequest clears it.
                if (!requestRunning())
                    emit statusMessage(QString());
                const std::optional<QVariantMap> descriptor
                    = result.ok ? StoreReply::parse(result.data) : std::nullopt;
                const QUrl page(descriptor ? descriptor->value(QStringLiteral("page")).toString() : QString());
                // A failed connection, a reply that does not parse and one without "page" all end
                // here, because each gives an empty address with an empty scheme.
                if (page.scheme() != QLatin1String("https") && page.scheme() != QLatin1String("http")) {
                    // No page to show: said in the window, with a way to ask again.
                    reportFailure([this, address, shown] { loadDescriptor(address, shown); });
                    return;
                }
                clearFailure();
                shown(page);
            });
}

// Keeps one failure at a time: a later one replaces the stored retry. The callback is held until
// retryAfterFailure runs it or clearFailure drops it, so it should capture copies and not
// references to locals.
void StoreController::reportFailure(std::function<void()> retry)
{
    m_retry = std::move(retry);
    m_failureMessage = StoreSession::unavailableMessage();
    emit failureChanged(m_failureMessage);
}

// The retry is dropped even when no message is set, but failureChanged is emitted only if there
// was a message to take away.
void StoreController::clearFailure()
{
    m_retry = nullptr;
    if (m_failureMessage.isEmpty())
        return;
    m_failureMessage.clear();
    emit failureChanged(QString());
}

void StoreController::retryAfterFailure()
{
    // Moved into a local first, because clearFailure empties m_retry and the retry may itself fail
    // and store a new one there while it is still running.
    const std::function<void()> retry = std::move(m_retry);
    clearFailure();
    if (retry)
        retry();
}

void StoreController::goBrowse()
{
    emit storeItemWanted();
    // Keeps the "more information" page under the list if it was there and falls back to the
    // preview for any other bottom view, including NoView before the first split layout.
    switchToViews(Browser, BrowserResultList, m_bottom == AboutWebView ? AboutWebView : Preview);
    addCurrentState();
    initialBrowserLoad();
}

// --- Requests ---

void StoreController::startRequest(const StoreRequest::Form &form,
                                   std::function<void(const StoreConnection::Result &)> done)
{
    // One request at a time: a new one replaces the one on its way.
    if (m_connection) {
        // Abandoned rather than cancelled: cancel is what leads to the `cancelled` handler and
        // endRequest, while here the busy state has to last through to the new request.
        m_connection->abandon();
        m_connection->deleteLater();
    }
    emit statusMessage(localizedString("Connecting..."));
    m_connection = StoreConnection::send(form, this, StoreConnection::Options{});
    StoreConnection *connection = m_connection;
    connect(connection, &StoreConnection::finished, this,
            [this, connection, done](const StoreConnection::Result &result) {
                // deleteLater and not delete, since the connection is still emitting the signal
                // that called this handler.
                connection->deleteLater();
                // Cleared before `done` runs, so requestRunning no longer counts this connection
                // there. The comparison keeps a finished connection from wiping out a successor
                // already stored in m_connection.
                if (m_connection == connection)
                    m_connection = nullptr;
                done(result);
                // Comes after `done`, which may have started a list build through showFamilies.
                // m_building is then above zero, endRequest returns at once, and the window stays
                // busy until the build reports back.
                endRequest();
            });
    connect(connection, &StoreConnection::cancelled, this, [this, connection] {
        connection->deleteLater();
        if (m_connection == connection)
            m_connection = nullptr;
        endRequest();
    });
    emit busyChanged(true);
}

// Called after each connection and each list build, but acts only when neither is left. A search
// therefore shows one busy period: the connection ends, the list is built, and only the second
// call clears the form's running state and the status text.
void StoreController::endRequest()
{
    if (requestRunning())
        return;
    m_form.requestEnded();
    emit statusMessage(QString());
    emit busyChanged(false);
    emit searchFormChanged();
}

// --- Search ---

void StoreController::searchTextChanged(StoreSearchForm::Field field, const QString &text)
{
    m_form.setText(field, text);
    emit searchFormChanged();
}

// The form decides whether there is anything to send; without a submission no request starts and
// no signal goes out.
void StoreController::submitSearch()
{
    const auto submission = m_form.submit();
    if (!submission)
        return;
    emit searchFormChanged();
    sendRequestWithCode(submission->linkCode, QString(), submission->text, submission->options);
}

// The rest happens in the connection's `cancelled` handler, which clears m_connection and ends the
// busy state. A list already being built is not stopped, as its connection is gone by then.
void StoreController::cancelSearch()
{
    if (m_connection)
        m_connection->cancel();
}

// Returns whether a request was sent, not whether it succeeded. The arguments are captured by
// value so that the retry can send the same request again long after the caller has returned.
bool StoreController::sendRequestWithCode(int linkCode, const QString &identifier, const QString &text,
                                          const QVariantMap &options)
{
    const auto form = StoreSearch::formForLink(linkCode, identifier, text, options);
    if (!form)
        return false;
    // The failure message is settled before the reply is handled. A reply that parses counts as an
    // answer from the store, even if its status then says that nothing was found.
    startRequest(*form, [this, linkCode, identifier, text, options](const StoreConnection::Result &result) {
        if (!result.ok || !StoreReply::parse(result.data))
            reportFailure([this, linkCode, identifier, text, options] {
                sendRequestWithCode(linkCode, identifier, text, options);
            });
        else
            clearFailure();
        requestDidReceiveData(linkCode, result);
    });
    return true;
}

void StoreController::requestDidReceiveData(int linkCode, const StoreConnection::Result &result)
{
    // A store that fails to answer (an error page, silence, a reply without end) is reported;
    // the list stays.
    if (!result.ok) {
        qWarning().noquote() << "Store request failed:" << result.error;
        StoreSession::requestError();
        return;
    }
    const auto reply = StoreReply::parse(result.data);
    if (!reply) {
        StoreSession::requestError();
        return;
    }
    const QVariantMap status = statusOf(*reply);
    // Processed before the codes are looked at, so the session takes in the status of an empty
    // search as well.
    StoreSession::sharedSession().processStatus(status);
    const StoreStatus parsed = StoreStatus::fromDictionary(status);
    // Both codes end with the message and leave the present list, layout and selection alone.
    if (parsed.code == 2 || parsed.code == 3) {
        Prompt::current().alert(localizedString("Nothing Found"),
                                localizedString("Your search did not match any results."), {localizedString("OK")},
                                Prompt::Style::Critical);
        return;
    }
    emit storeItemWanted();
    QStringList numbers;
    // For these two link codes the reply may name material numbers under "found". They are kept as
    // text and turned into rows only in the callback below, once the new list is in the model.
    if ((linkCode == 5 || linkCode == 6) && reply->contains(QStringLiteral("found")))
        for (const QVariant &number : reply->value(QStringLiteral("found")).toList())
            numbers.append(number.toString());
    const bool similar = parsed.similar;
    // Reading m_results in the callback is right only because showFamilies calls it after
    // setRootItem. If a newer list wins, the callback does not run, so neither the selection nor
    // the message appears for a list that is not shown.
    showFamilies(reply->value(QStringLiteral("families")).toList(), false, [this, numbers, similar] {
        const QModelIndexList rows = m_results.weightsWithMaterialNumbers(numbers);
        if (!rows.isEmpty())
            emit selectRows(rows, false);
        if (similar)
            Prompt::current().alert(localizedString("No Exact Match"),
                                    localizedString("No fonts were found for you search. However, these results "
                                                    "maybe an alternative."),
                                    {localizedString("OK")}, Prompt::Style::Informational);
    });
}

void StoreController::showFamilies(const QVariantList &families, bool browserList, std::function<void()> shown)
{
    // The bool serves as index: 0 for the result list, 1 for the browser's. The two count
    // separately, so a new search does not discard a family list still being built for the
    // browser.
    const quint64 generation = ++m_listGeneration[browserList];
    // A count and not a flag, since a second request can finish while the first list is still
    // being built. With two builds open, the first to end lowers it from 2 to 1 and the window
    // stays busy.
    ++m_building;
    // Sort order and VAT factor are read here and copied into the closure, so the worker touches
    // neither m_sort nor the session, which belong to this thread.
    const QVariantMap parameters = m_sort.parameters();
    const double vatFactor = StoreSession::sharedSession().vatFactor();
    const QPointer<StoreController> self(this);
    // Tens of thousands of families take long to build and sort: not on the thread that paints.
    std::function<void()> build = [self, families, parameters, vatFactor, generation, browserList, shown] {
        std::shared_ptr<StoreItem> root = StoreItem::storeItemWithArray(families, vatFactor);
        root->sortFamilyWeightsWithParameters(parameters);
        // The rows it shows with its families open, too.
        auto outline = std::make_shared<StoreResultModel::Outline>(StoreResultModel::outlineFor(root));
        const int refused = root->refusedCount();
        // The finished list goes back through the application's event loop, because models,
        // signals and members may be used only on the main thread. qApp is the context as the
        // controller itself may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, root, outline, parameters, generation, browserList, shown, refused] {
                if (!self)
                    return;
                // Lowered before the generation is checked: a list that lost to a newer one must
                // release the busy state too.
                --self->m_building;
                StoreItems::reportRefusedItems(refused);
                // A newer list, or a sort change while this one was built, wins.
                if (generation == self->m_listGeneration[browserList]) {
                    // If a column was clicked during the build, the captured parameters differ
                    // from the present ones. `sorted` is then false, and setRootItem sorts again
                    // and discards the outline.
                    self->setRootItem(root, browserList, parameters == self->m_sort.parameters(),
                                      std::move(*outline));
                    if (shown)
                        shown();
                }
                self->endRequest();
            },
            Qt::QueuedConnection);
    };
    // Without a thread the list is built here, only more slowly.
    if (!Threads::WorkerPool::shared().start(std::move(build)))
        build();
}

// The form is reset before the name goes in, so the search does not mix with text left from an
// earlier one. The old list is emptied at once instead of staying until the reply arrives.
void StoreController::startSearchForFontWithPostScriptName(const QString &name)
{
    setRootItem(nullptr, false);
    m_form.reset();
    m_form.setText(StoreSearchForm::PostScriptName, name);
    emit searchFormChanged();
    emit storeItemWanted();
    switchToViews(SearchForm, ResultList, Preview);
    submitSearch();
}

void StoreController::startSearchForFontWithFamilyName(const QString &name)
{
    setRootItem(nullptr, false);
    m_form.reset();
    m_form.setOption(StoreSearchForm::FontNames, false);
    m_form.setText(StoreSearchForm::Text, name);
    emit searchFormChanged();
    emit storeItemWanted();
    switchToViews(SearchForm, ResultList, Preview);
    submitSearch();
}

// Only a search link changes the layout here. A request link sends its code directly, and the
// store is brought forward by requestDidReceiveData once there is something to show.
void StoreController::handleRequestedURL(const QString &text)
{
    const StoreLinks::Link link = StoreLinks::parse(text);
    switch (link.kind) {
    case StoreLinks::Link::Kind::Ignored:
    case StoreLinks::Link::Kind::StoreHost:
        return;
    case StoreLinks::Link::Kind::Beep:
        Prompt::current().beep();
        return;
    case StoreLinks::Link::Kind::TooShort:
        Prompt::current().beep();
        Prompt::current().alert(localizedString("Warning"), localizedString("Please enter at least three characters"),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return;
    case StoreLinks::Link::Kind::Search:
        emit storeItemWanted();
        switchToViews(SearchForm, ResultList, Preview);
        m_form.reset();
        m_form.setText(StoreSearchForm::Text, link.term);
        emit searchFormChanged();
        submitSearch();
        // The reply is still to come, so the new history entry holds the list as it is now.
        // setRootItem updates that same entry when the found families arrive.
        addCurrentState();
        return;
    case StoreLinks::Link::Kind::Request:
        sendRequestWithCode(link.linkCode, link.identifier, link.term);
        return;
    }
}

// --- Lists ---

void StoreController::setRootItem(std::shared_ptr<StoreItem> root, bool browserList, bool sorted,
                                  StoreResultModel::Outline outline)
{
    StoreResultModel &model = browserList ? m_browserResults : m_results;
    // The same root again, as when going back to a state with an unchanged list, keeps the
    // selection, the paths and the preview.
    if (root == model.rootItem())
        return;
    // Makes any build begun earlier for this list lose. If one was started as number 3 and the
    // list is emptied meanwhile, the counter stands at 4 and the late result is dropped.
    ++m_listGeneration[browserList];
    // The old rows die with the old root.
    if (m_selectionInBrowser == browserList)
        m_selection.clear();
    // Paths are positions in the old tree and would point at unrelated rows in the new one. The
    // pager is shared by both lists, so it is emptied whichever of them changes.
    m_rowPaths[browserList].clear();
    m_pager.removeAllItems();
    emit previewChanged();
    // Runs before the model gets the root, so the views never see the families in the wrong order.
    // An emptied list has nothing to sort.
    if (root && !sorted) {
        root->sortFamilyWeightsWithParameters(m_sort.parameters());
        outline = {}; // its rows were in the old order
    }
    model.setRootItem(std::move(root), std::move(outline));
    // The shown state's list is the new one.
    updateCurrentState();
}

// Returns false for a column that does not sort, leaving order and preview alone. Otherwise the
// order is applied to both lists, stored for later sessions, and the preview is rebuilt with its
// reload flag set.
bool StoreController::sortColumnClicked(const QString &identifier)
{
    if (!m_sort.clickColumn(identifier))
        return false;
    const QVariantMap parameters = m_sort.parameters();
    m_results.sortWithParameters(parameters);
    m_browserResults.sortWithParameters(parameters);
    m_sort.store();
    buildPreview(listModelShown().fontsForRows(selectedRows()), true);
    return true;
}

// Follows m_top alone: unless the browser is on top, the result list counts as shown, even in a
// single-view layout.
StoreResultModel &StoreController::listModelShown()
{
    return m_top == Browser ? m_browserResults : m_results;
}

// Empty when the selection was made in the list that is not shown now. Rows that are invalid or
// belong to another model are left out, so callers can hand the result straight to listModelShown.
QModelIndexList StoreController::selectedRows() const
{
    if (m_selectionInBrowser != (m_top == Browser))
        return {};
    const StoreResultModel *model = m_selectionInBrowser ? &m_browserResults : &m_results;
    QModelIndexList rows;
    for (const QModelIndex &row : m_selection)
        if (row.isValid() && row.model() == model)
            rows.append(row);
    return rows;
}

void StoreController::listSelectionChanged(const QModelIndexList &rows)
{
    // Set first, because setRootItem, selectedRows and listRowsMoved use it to tell which list
    // m_selection belongs to.
    m_selectionInBrowser = m_top == Browser;
    setSelectedRows(listModelShown(), rows);
    buildPreview(listModelShown().fontsForRows(rows), false);
    updateCurrentState();
    // The first selected row's "more information" page; a pack member stands for its weight.
    if (rows.isEmpty() || m_restoring)
        return;
    StoreResultModel &model = listModelShown();
    QModelIndex first = rows.first().siblingAtColumn(0);
    if (model.kindAt(first) == StoreResultModel::Kind::PackMember)
        first = model.ownerRow(first);
    if (const QVariantMap *infos = model.infosAt(first))
        directlyLoadMoreInformation(infos->value(QStringLiteral("info")).toString());
}

// Stores the selection twice: as model indexes for immediate use, and as tree paths for the
// history. Plain indexes do not follow rows that move, so after a move listRowsMoved has to pass
// in the new ones.
void StoreController::setSelectedRows(const StoreResultModel &model, const QModelIndexList &rows)
{
    m_selection = rows;
    // Kept by their places in the tree, which opening and closing families leaves alone.
    QList<QList<int>> &paths = m_rowPaths[&model == &m_browserResults];
    paths.clear();
    for (const QModelIndex &row : rows)
        paths.append(model.treePath(row));
}

void StoreController::listRowsMoved(const StoreResultModel &model, const QModelIndexList &rows)
{
    // Only the list the selection is in; its fonts stay the same.
    if (&model != (m_selectionInBrowser ? &m_browserResults : &m_results))
        return;
    setSelectedRows(model, rows);
    updateCurrentState();
}

// --- Actions on the selection ---

bool StoreController::selectionActionsEnabled() const
{
    if (!buttonsEnabled() || !m_split)
        return false;
    const bool listShown = m_middle == ResultList || m_bottom == ResultList || m_middle == BrowserResultList
                           || m_top == ResultList;
    return listShown && !selectedRows().isEmpty();
}

QStringList StoreController::selectedMaterialNumbers() const
{
    const StoreResultModel &model = m_selectionInBrowser ? m_browserResults : m_results;
    return StoreFavoritesController::materialNumbers(model, selectedRows());
}

void StoreController::addSelectionToCart()
{
    if (selectionActionsEnabled())
        StoreCartController::sharedController().addToCart(selectedMaterialNumbers());
}

void StoreController::addSelectionToFavorites()
{
    if (selectionActionsEnabled())
        StoreFavoritesController::sharedController().addToFavorites(selectedMaterialNumbers());
}

// --- History ---

StoreInterfaceState StoreController::interfaceState() const
{
    StoreInterfaceState state;
    state.valid = true;
    state.current = m_current;
    state.top = m_top;
    state.middle = m_middle;
    state.bottom = m_bottom;
    state.split = m_split;
    state.mainRows = m_rowPaths[0];
    state.browserRows = m_rowPaths[1];
    state.root = m_results.rootItem();
    state.browserRoot = m_browserResults.rootItem();
    state.infoPage = m_infoWebPage;
    state.storePage = m_mainWebPage;
    return state;
}

void StoreController::setInterfaceState(const StoreInterfaceState &state)
{
    if (!state.valid)
        return;
    // While set, updateCurrentState does nothing and listSelectionChanged loads no page. Without
    // it, the calls and signals below would overwrite the current history entry with a
    // half-restored state.
    m_restoring = true;
    emit storeItemWanted();
    if (state.infoPage != m_infoWebPage) {
        m_infoWebPage = state.infoPage;
        // An empty page is shown as about:blank, so that the web view does not keep displaying a
        // page belonging to another state. m_infoWebPage itself stays empty.
        emit webPageWanted(AboutWebView, state.infoPage.isEmpty() ? QUrl(QStringLiteral("about:blank")) : state.infoPage);
    }
    if (!state.storePage.isEmpty() && state.storePage != m_mainWebPage) {
        m_mainWebPage = state.storePage;
        emit webPageWanted(MainWebView, state.storePage);
    }
    // The roots go in before the rows are looked up further down, because rowsForPaths searches
    // the models' present trees.
    setRootItem(state.browserRoot, true);
    setRootItem(state.root, false);
    m_split = state.split;
    if (state.split) {
        m_top = ViewType(state.top);
        m_middle = ViewType(state.middle);
        m_bottom = ViewType(state.bottom);
    } else {
        m_current = ViewType(state.current);
    }
    emit layoutChanged();
    emit selectRows(rowsForPaths(m_results, state.mainRows), false);
    emit selectRows(rowsForPaths(m_browserResults, state.browserRows), true);
    // Written again at the end: setRootItem cleared the paths of each changed list, and a
    // selection made in answer to selectRows stores its own. The history entry's paths are what
    // has to remain.
    m_rowPaths[0] = state.mainRows;
    m_rowPaths[1] = state.browserRows;
    m_restoring = false;
}

void StoreController::addCurrentState()
{
    m_history.addItem(interfaceState());
    emit historyChanged();
}

// Replaces the entry the history stands on, where addCurrentState adds a new one. Selections and
// new lists come here, so they do not become steps of their own.
void StoreController::updateCurrentState()
{
    if (!m_restoring && m_storeItemSelected)
        m_history.updateCurrent(interfaceState());
}

void StoreController::goBack()
{
    const StoreInterfaceState *state = m_history.goBack();
    if (!state) {
        Prompt::current().beep();
        return;
    }
    // Works on a copy, because setInterfaceState emits signals, and a handler that reached the
    // history could change the entry the pointer leads to.
    setInterfaceState(StoreInterfaceState(*state));
    emit historyChanged();
}

void StoreController::goForward()
{
    const StoreInterfaceState *state = m_history.goForward();
    if (!state) {
        Prompt::current().beep();
        return;
    }
    setInterfaceState(StoreInterfaceState(*state));
    emit historyChanged();
}

// --- Family browser ---

void StoreController::initialBrowserLoad()
{
    if (m_browser.rootRequested())
        return;
    m_browser.setRootRequested();
    setRootItem(nullptr, true);
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::BrowserRoot;
    // An empty entry stands for the catalogue's root, which is how receivedBrowseContent tells it
    // from a group.
    startRequest(form, [this](const StoreConnection::Result &result) { receivedBrowseContent({}, result); });
}

// A family loads the fonts of all selected families into the browser's list; a group loads its
// children into the browser model, unless it has them already.
void StoreController::browserClicked(const QModelIndex &entry, const QModelIndexList &families)
{
    if (!entry.isValid())
        return;
    if (m_browser.isFamily(entry)) {
        setRootItem(nullptr, true);
        QStringList ids;
        for (const QModelIndex &family : families)
            if (m_browser.isFamily(family))
                ids.append(m_browser.entryAt(family).value(QStringLiteral("id")).toString());
        // If the selection holds no family, the clicked one is used alone, so the request names at
        // least one entry. Several ids go out in one value: 12 and 15 become "12,15".
        if (ids.isEmpty())
            ids.append(m_browser.entryAt(entry).value(QStringLiteral("id")).toString());
        StoreRequest::Form form;
        form.kind = StoreRequest::Kind::FamiliesContents;
        form.values = {ids.join(QLatin1Char(','))};
        startRequest(form, [this](const StoreConnection::Result &result) { receivedBrowseFamilies(result); });
        return;
    }
    if (m_browser.childrenLoaded(entry))
        return;
    const QVariantMap infos = m_browser.entryAt(entry);
    bool numeric = false;
    // Read through text, so a code sent as a number or as a string works alike. "7" asks for
    // children with code 7; an empty or missing code fails the conversion, and "0" is refused by
    // the check below.
    const int code = infos.value(QStringLiteral("code")).toString().toInt(&numeric);
    // A group's code names the request for its children; anything else is no request.
    if (!numeric || code <= 0)
        return;
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::BrowserChildren;
    form.code = code;
    form.values = {infos.value(QStringLiteral("id")).toString()};
    // A persistent index follows its entry if the model's rows change while the request is on its
    // way, which a plain QModelIndex would not.
    const QPersistentModelIndex persistent(entry);
    startRequest(form, [this, persistent](const StoreConnection::Result &result) {
        receivedBrowseContent(persistent, result);
    });
}

void StoreController::receivedBrowseContent(const QPersistentModelIndex &entry, const StoreConnection::Result &result)
{
    const auto reply = result.ok ? StoreReply::parse(result.data) : std::nullopt;
    if (!reply) {
        // The entry stays without children, so clicking it again retries; the catalogue's
        // root is asked for again at the next visit or from the window's message.
        qWarning().noquote() << "Browser Error:" << (result.error.isEmpty() ? QStringLiteral("no reply") : result.error);
        if (!entry.isValid()) {
            m_browser.clearRootRequested();
            reportFailure([this] { initialBrowserLoad(); });
        }
        if (!result.ok)
            StoreSession::requestError();
        return;
    }
    // Only the root's failure puts a message in the window, so only the root's success takes it
    // away. A group that loads leaves an unrelated message standing.
    if (!entry.isValid())
        clearFailure();
    StoreSession::sharedSession().processStatus(statusOf(*reply));
    // A reply without "subgroups" sets no children, whereas an empty "subgroups" list is passed on
    // as a result.
    if (reply->contains(QStringLiteral("subgroups")))
        m_browser.setChildren(entry, reply->value(QStringLiteral("subgroups")).toList());
}

void StoreController::receivedBrowseFamilies(const StoreConnection::Result &result)
{
    const auto reply = result.ok ? StoreReply::parse(result.data) : std::nullopt;
    if (!reply) {
        qWarning().noquote() << "Browser Error:" << (result.error.isEmpty() ? QStringLiteral("no reply") : result.error);
        if (!result.ok)
            StoreSession::requestError();
        return;
    }
    StoreSession::sharedSession().processStatus(statusOf(*reply));
    // The preview is filled from all families of the new list without waiting for a selection, but
    // only if the settings ask for it. The settings are read when the list is shown, so a change
    // made during the build counts.
    showFamilies(reply->value(QStringLiteral("families")).toList(), true, [this] {
        const StorePreview::Settings settings = StorePreview::Settings::fromDefaults();
        if (!settings.autoload)
            return;
        const QModelIndexList families = m_browserResults.familyIndexes();
        m_pager.buildFromFamilies(m_browserResults.fontsForRows(families), StoreSession::sharedSession().imageURL(),
                                  settings, m_previewWidth);
        emit previewChanged();
    });
}

// --- Preview ---

void StoreController::buildPreview(const std::vector<StoreSelectedFont> &fonts, bool reload)
{
    m_pager.buildFromSelection(fonts, reload, StoreSession::sharedSession().imageURL(),
                               StorePreview::Settings::fromDefaults(), m_previewWidth);
    emit previewChanged();
}

// Gives the pager's present entries new addresses instead of building them again from the
// selection, so it also works for a preview filled from a whole family list.
void StoreController::previewEdit()
{
    m_pager.readdress(StoreSession::sharedSession().imageURL(), StorePreview::Settings::fromDefaults(),
                      m_previewWidth);
    emit previewChanged();
}

void StoreController::setPreviewColor(bool background, const QColor &color)
{
    // An invalid colour leaves the stored one as it is. A valid one is only written to the
    // defaults; no previewChanged follows.
    if (!color.isValid())
        return;
    UserDefaults::standardUserDefaults().setObject(
        UserDefaults::archivedColor(color),
        background ? QStringLiteral("storePreviewBackgroundColor") : QStringLiteral("storePreviewFontColor"));
}

void StoreController::pagerBack()
{
    m_pager.goBack();
    emit previewChanged();
}

void StoreController::pagerForward()
{
    m_pager.goForward();
    emit previewChanged();
}
