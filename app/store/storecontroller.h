#pragma once

#include "store/storebrowsermodel.h"
#include "store/storehistory.h"
#include "store/storepreview.h"
#include "store/storeresultmodel.h"
#include "store/storesearch.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include "store/storeconnection.h"

// The store window's controller: which views are shown, the search form and the requests
// that fill the result list, the family browser and the preview. The widgets only show it.
class StoreController : public QObject
{
    Q_OBJECT
public:
    // The views of the store area.
    enum ViewType {
        NoView = -1,
        IdlePage = 0,
        AboutWebView = 1,
        MainWebView = 2,
        ResultList = 3,
        BrowserResultList = 4,
        SearchForm = 5,
        Browser = 6,
        Preview = 7,
    };

    static StoreController &sharedController();
    static void resetShared();

    StoreResultModel &resultModel() { return m_results; }
    StoreResultModel &browserResultModel() { return m_browserResults; }
    StoreBrowserModel &browserModel() { return m_browser; }
    StoreSearchForm &searchForm() { return m_form; }
    StorePreview::Pager &pager() { return m_pager; }
    const StoreSearch::SortSettings &sortSettings() const { return m_sort; }

    // --- Layout ---
    bool usingSplitView() const { return m_split; }
    ViewType currentView() const { return m_current; }
    ViewType topView() const { return m_top; }
    ViewType middleView() const { return m_middle; }
    ViewType bottomView() const { return m_bottom; }
    void switchToView(ViewType view);
    // Three different views (no middle: NoView); a request with equal views is ignored.
    void switchToViews(ViewType top, ViewType middle, ViewType bottom);

    // --- Going places ---
    void goSearch();
    void goBrowse();
    // Store Home: the store's start page in the store web view.
    void goHome();
    // Under the list: the "more information" page, or the preview.
    void showMoreInformation(bool show);

    // --- Store items of the source list ---
    enum class SourceItem { Store, Favourites, Cart, OrderHistory, None };
    // The source list chose a store item. The store is asked first whether it answers (the
    // status probe); then the item loads: the start page on the store's first visit (after a
    // silent sign-in), the favourites, the cart or the order list. `storeChose`: the store
    // itself selected its item to show something; nothing else is loaded then. A store that
    // does not answer is reported, and `storeItemWantedAfterFailure` follows.
    void sourceItemSelected(SourceItem item, bool storeChose);
    // The next visit of the store item counts as the first (a link from start-up is waiting,
    // or a probe failed).
    void setFirstVisit(bool first) { m_firstVisit = first; }
    // The store item the source list shows now (None for any other item): what the preview
    // tiles offer depends on it.
    void setShownItem(SourceItem item) { m_shownItem = item; }
    SourceItem shownItem() const { return m_shownItem; }
    bool firstVisit() const { return m_firstVisit; }

    // --- Web pages ---
    // Signs the customer in silently first when asked and nobody is, then `loadWebsite`.
    void loadWebsiteAndSignIn(bool signIn);
    // Reads the web-site descriptor once, then shows its "page"; `unlessMovedOn`: not when the
    // customer chose another view meanwhile (the store's own first page).
    void loadWebsite(bool unlessMovedOn = false);
    // The "page" of the descriptor at the address (a list item's "info") in the "more
    // information" web view, unless it shows it already.
    void directlyLoadMoreInformation(const QString &descriptorAddress);
    QUrl mainPageURL() const { return m_mainPageURL; }
    // The page each web view shows (AboutWebView, MainWebView); empty for none.
    QUrl webPage(ViewType view) const { return view == MainWebView ? m_mainWebPage : m_infoWebPage; }
    // A link to the store's own host opens inside the store; others belong to the desktop's browser.
    bool isStoreAddress(const QUrl &url) const;

    // --- Search ---
    void searchTextChanged(StoreSearchForm::Field field, const QString &text);
    void submitSearch();
    void cancelSearch();
    // Link codes 1-6 (see StoreSearch::formForLink); any other code sends nothing.
    bool sendRequestWithCode(int linkCode, const QString &identifier, const QString &text,
                             const QVariantMap &options = {});
    void startSearchForFontWithPostScriptName(const QString &name);
    void startSearchForFontWithFamilyName(const QString &name);
    // A request is on its way, or its reply is still being turned into a list.
    bool requestRunning() const { return m_connection != nullptr || m_building > 0; }
    bool buttonsEnabled() const { return !requestRunning(); }

    // A "tpx:" address, the text after the scheme without slashes at its ends.
    void handleRequestedURL(const QString &text);

    // --- Lists ---
    // A new root for the result list or the browser's family list (nothing empties it); the
    // preview is cleared, the weights sorted and the families shown open.
    // `sorted`: the root's weights are already in the order of the sort settings; `outline`:
    // the rows of the sorted root, made with it (StoreResultModel::outlineFor).
    void setRootItem(std::shared_ptr<StoreItem> root, bool browserList, bool sorted = false,
                     StoreResultModel::Outline outline = {});
    // A click on a column title: only "name" and "format" sort. Both lists follow.
    bool sortColumnClicked(const QString &identifier);
    // The selection of the list in the middle (result list or the browser's family list).
    void listSelectionChanged(const QModelIndexList &rows);
    // Opening or closing a family, or a sort, moved a list's selected rows: the same
    // selection at its new rows.
    void listRowsMoved(const StoreResultModel &model, const QModelIndexList &rows);

    // --- A store that does not answer ---
    // What could not be done, said in the window until the store answers again; empty when
    // nothing failed.
    QString failureMessage() const { return m_failureMessage; }
    // Does again what failed (the store asked again, the page or list loaded again).
    void retryAfterFailure();

    // --- Family browser ---
    void initialBrowserLoad();
    // A click on an entry; `families` are the selected family rows of its column.
    void browserClicked(const QModelIndex &entry, const QModelIndexList &families);

    // --- Actions on the selection ---
    // The list's selection can go to the cart or the favourites: a list is shown in the split
    // layout, something is selected in it and no request runs.
    bool selectionActionsEnabled() const;
    // The selected fonts' material numbers, in row order.
    QStringList selectedMaterialNumbers() const;
    void addSelectionToCart();
    void addSelectionToFavorites();

    // --- History ---
    StoreInterfaceState interfaceState() const;
    // Shows the state; an invalid one changes nothing. The web views load only pages they
    // do not show already.
    void setInterfaceState(const StoreInterfaceState &state);
    const StoreHistory &history() const { return m_history; }
    void addCurrentState();
    // Only while the source list's store item is selected: the favourites use the same list.
    void updateCurrentState();
    void setStoreItemSelected(bool selected) { m_storeItemSelected = selected; }
    // At either end the history beeps.
    void goBack();
    void goForward();

    // --- Preview ---
    void setPreviewAreaWidth(double width) { m_previewWidth = width; }
    // The settings changed: new addresses for every entry.
    void previewEdit();
    // Kept for the next preview; the tiles shown keep theirs until the preview is applied.
    void setPreviewColor(bool background, const QColor &color);
    void pagerBack();
    void pagerForward();

signals:
    void layoutChanged();
    // "Connecting..." while a request runs, empty afterwards.
    void statusMessage(const QString &text);
    void busyChanged(bool busy);
    void searchFormChanged();
    void focusSearchField();
    // The store item of the source list should show the store.
    void storeItemWanted();
    // The status probe of a store item failed: the store item is selected, and nothing loads.
    void storeItemWantedAfterFailure();
    // Rows of the result list (or of the browser's list) to select.
    void selectRows(const QModelIndexList &rows, bool browserList);
    void previewChanged();
    // A web view should show the page (AboutWebView or MainWebView).
    void webPageWanted(StoreController::ViewType view, const QUrl &page);
    void historyChanged();
    // The failure message changed (empty: nothing failed any more).
    void failureChanged(const QString &message);

private:
    void reportFailure(std::function<void()> retry);
    void clearFailure();
    StoreController();
    void startRequest(const StoreRequest::Form &form, std::function<void(const StoreConnection::Result &)> done);
    void endRequest();
    void requestDidReceiveData(int linkCode, const StoreConnection::Result &result);
    void receivedBrowseContent(const QPersistentModelIndex &entry, const StoreConnection::Result &result);
    void receivedBrowseFamilies(const StoreConnection::Result &result);
    void buildPreview(const std::vector<StoreSelectedFont> &fonts, bool reload);
    StoreResultModel &listModelShown();
    // The rows of m_selection that still belong to the list shown.
    QModelIndexList selectedRows() const;
    void setSelectedRows(const StoreResultModel &model, const QModelIndexList &rows);
    // Builds and sorts the list of a reply's families on a worker; `shown` runs on this
    // thread once it is the list's root, unless a newer list came first.
    void showFamilies(const QVariantList &families, bool browserList, std::function<void()> shown);

    StoreResultModel m_results;
    StoreResultModel m_browserResults;
    StoreBrowserModel m_browser;
    StoreSearchForm m_form;
    StorePreview::Pager m_pager;
    StoreSearch::SortSettings m_sort;
    QPointer<StoreConnection> m_connection;
    QModelIndexList m_selection;
    bool m_selectionInBrowser = false;
    QList<QList<int>> m_rowPaths[2];
    StoreHistory m_history;
    // A state is being shown: selection changes neither load pages nor change the history.
    bool m_restoring = false;
    bool m_storeItemSelected = true;
    bool m_firstVisit = true;
    SourceItem m_shownItem = SourceItem::Store;
    // The probe of the latest selection: an older one's answer loads nothing.
    quint64 m_probeGeneration = 0;

    bool m_split = false;
    ViewType m_current = IdlePage;
    ViewType m_top = NoView;
    ViewType m_middle = NoView;
    ViewType m_bottom = NoView;
    double m_previewWidth = -1;
    int m_building = 0;
    quint64 m_listGeneration[2] = {0, 0};
    // Reads a page descriptor and hands its page on; a newer one replaces a running one.
    void loadDescriptor(const QUrl &address, std::function<void(const QUrl &page)> shown);
    QPointer<StoreConnection> m_descriptor;
    QString m_failureMessage;
    std::function<void()> m_retry;
    QUrl m_mainPageURL;
    QUrl m_mainWebPage;
    QUrl m_infoWebPage;
};
