#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

// A page of the store's web site. The application hands in views made with its web engine,
// which is loaded only when the store first shows a page.
class StoreWebPageView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void load(const QUrl &page) = 0;
    // Loads the page off screen first and shows it once it is complete; a page asked for
    // while another is being preloaded is dropped.
    virtual void preload(const QUrl &page) { load(page); }
    virtual QUrl url() const = 0;
};

namespace StoreWebPages {
// Makes a page view; `isStoreAddress` tells which links stay inside, the others open in the
// desktop's browser.
using Factory = std::function<StoreWebPageView *(QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress)>;
void setFactory(Factory factory);
// A view from the factory; without one, a plain view that offers the page to the desktop's browser.
StoreWebPageView *create(QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress);
}
