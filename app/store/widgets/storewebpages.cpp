/*
 * Supplies the widgets that show store pages: a view from the installed factory or, failing that,
 * a label whose link opens the browser. The factory is consulted in each create call, so
 * setFactory affects only views made after it.
 */
#include "store/widgets/storewebpages.h"

#include "additions/localization.h"

#include <QDesktopServices>
#include <QLabel>
#include <QVBoxLayout>

namespace {

StoreWebPages::Factory &factory()
{
    static StoreWebPages::Factory made;
    return made;
}

// Without a web engine the page is one link away, in the desktop's browser.
class LinkPageView : public StoreWebPageView
{
public:
    explicit LinkPageView(QWidget *parent) : StoreWebPageView(parent), m_label(new QLabel(this))
    {
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(m_label, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
    }
    void load(const QUrl &page) override
    {
        m_url = page;
        // The address is percent-encoded and then HTML-escaped, so a quote or an ampersand in it
        // can neither end the attribute nor be read as an entity.
        m_label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(page.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                  localizedString("Open the store's page in the web browser").toHtmlEscaped()));
        m_label->setAccessibleDescription(page.toDisplayString());
    }
    QUrl url() const override { return m_url; }

private:
    QLabel *m_label;
    QUrl m_url;
};

} // namespace

namespace StoreWebPages {

void setFactory(Factory made)
{
    factory() = std::move(made);
}

StoreWebPageView *create(QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress)
{
    // A factory may return null; that leads to the link view as well, which needs no
    // isStoreAddress because its link goes to the desktop.
    if (factory())
        if (StoreWebPageView *view = factory()(parent, std::move(isStoreAddress)))
            return view;
    return new LinkPageView(parent);
}

} // namespace StoreWebPages
