#include "webpreview/widgets/storewebpageengine.h"

#include "additions/corecontroller.h"
#include "store/widgets/storewebpages.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// The store's pages share one profile: every request names the application in its
// User-Agent header, nothing is kept on disk, and nothing can be dragged out of a page.
QWebEngineProfile *storeProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(qApp);
        profile->setHttpUserAgent(CoreController::sharedController().userAgent());
        QWebEngineScript noDrag;
        noDrag.setName(QStringLiteral("storeNoDrag"));
        noDrag.setInjectionPoint(QWebEngineScript::DocumentCreation);
        noDrag.setWorldId(QWebEngineScript::ApplicationWorld);
        noDrag.setRunsOnSubFrames(true);
        noDrag.setSourceCode(QStringLiteral(
            "document.addEventListener('dragstart', function (e) { e.preventDefault(); }, true);"));
        profile->scripts()->insert(noDrag);
    }
    return profile;
}

// Items of the page's menu that would leave the store's view or its navigation.
const QWebEnginePage::WebAction kRemovedFromMenu[] = {
    QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
    QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::DownloadLinkToDisk,
    QWebEnginePage::CopyLinkToClipboard, QWebEnginePage::DownloadImageToDisk,
    QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::Back, QWebEnginePage::Forward,
    QWebEnginePage::Stop, QWebEnginePage::Reload, QWebEnginePage::ReloadAndBypassCache,
};

void trimMenu(QMenu &menu, QWebEnginePage &page)
{
    for (QWebEnginePage::WebAction removed : kRemovedFromMenu)
        menu.removeAction(page.action(removed));
    // No separator at either end or next to another.
    QAction *previous = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu.removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu.removeAction(previous);
}

// Links to the store's host stay in the page; any other opens in the desktop's browser.
class StorePage : public QWebEnginePage
{
public:
    StorePage(std::function<bool(const QUrl &)> isStoreAddress, QObject *parent)
        : QWebEnginePage(storeProfile(), parent), m_isStoreAddress(std::move(isStoreAddress))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame || type != NavigationTypeLinkClicked || m_isStoreAddress(url))
            return true;
        QDesktopServices::openUrl(url);
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override
    {
        // A link meant for a new window: the store's stay here, others go to the browser.
        auto *page = new StorePage(m_isStoreAddress, this);
        connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl &url) {
            if (m_isStoreAddress(url))
                setUrl(url);
            else
                QDesktopServices::openUrl(url);
            page->deleteLater();
        });
        return page;
    }

private:
    std::function<bool(const QUrl &)> m_isStoreAddress;
};

class EngineView : public StoreWebPageView
{
public:
    EngineView(QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress)
        : StoreWebPageView(parent), m_view(new QWebEngineView(this))
    {
        m_view->setPage(new StorePage(std::move(isStoreAddress), m_view));
        m_view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            QMenu *menu = m_view->createStandardContextMenu();
            menu->setObjectName(QStringLiteral("storePageMenu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            trimMenu(*menu, *m_view->page());
            if (menu->isEmpty()) {
                delete menu;
                return;
            }
            menu->popup(m_view->mapToGlobal(at));
        });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        setFocusProxy(m_view);
    }
    void load(const QUrl &page) override { m_view->load(page); }
    void preload(const QUrl &page) override
    {
        if (m_preloader)
            return;
        m_preloader = new QWebEnginePage(storeProfile(), this);
        connect(m_preloader, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
            m_preloader->deleteLater();
            m_preloader = nullptr;
            // The visible view then takes the page from the cache; a failed one changes nothing.
            if (ok)
                m_view->load(page);
        });
        m_preloader->load(page);
    }
    QUrl url() const override { return m_view->url(); }

private:
    QWebEngineView *m_view;
    QPointer<QWebEnginePage> m_preloader;
};

} // namespace

namespace StoreWebPageEngine {

StoreWebPageView *create(QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress)
{
    // Where the engine would end the process, the plain view offers the browser instead.
    if (!WebPreviewInstall::whyEngineCannotStart(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                                 qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
             .isEmpty())
        return nullptr;
    return new EngineView(parent, std::move(isStoreAddress));
}

void install()
{
    StoreWebPages::setFactory(&create);
}

} // namespace StoreWebPageEngine
