#include "webpreview/widgets/storewebpageengine.h"

#include "store/widgets/storewebpages.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// Links to the store's host stay in the page; any other opens in the desktop's browser.
class StorePage : public QWebEnginePage
{
public:
    StorePage(std::function<bool(const QUrl &)> isStoreAddress, QObject *parent)
        : QWebEnginePage(parent), m_isStoreAddress(std::move(isStoreAddress))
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
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        setFocusProxy(m_view);
    }
    void load(const QUrl &page) override { m_view->load(page); }
    QUrl url() const override { return m_view->url(); }

private:
    QWebEngineView *m_view;
};

} // namespace

namespace StoreWebPageEngine {

void install()
{
    StoreWebPages::setFactory([](QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress) -> StoreWebPageView * {
        // Where the engine would end the process, the plain view offers the browser instead.
        if (!WebPreviewInstall::whyEngineCannotStart(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                                     qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
                 .isEmpty())
            return nullptr;
        return new EngineView(parent, std::move(isStoreAddress));
    });
}

} // namespace StoreWebPageEngine
