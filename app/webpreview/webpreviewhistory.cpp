/*
 * Keeps the web preview's address history, newest first, and turns the text of the address field
 * into something to load. The constructor reads the stored list; record and clear change it in
 * memory and write it back whole through store. The WebPreviewAddress functions keep no state and
 * do not touch the history.
 */
#include "webpreview/webpreviewhistory.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QLocale>
#include <QUrl>

namespace {

const QString kHistoryKey = QStringLiteral("WebPreviewURLHistory");
// The product's web site; the page is asked for over https so that no one on the way can
// swap it for a page that gets the preview's fonts.
const QString kProductWebSite = QStringLiteral("https://www.velmora.com");

bool hasScheme(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

} // namespace

WebPreviewHistory::WebPreviewHistory(UserDefaults &defaults)
    : m_defaults(defaults)
{
    // The stored list is filtered rather than taken as it is: empty texts and later duplicates are
    // dropped, and reading keeps the first kMaximumEntries. The stored copy stays unchanged until
    // the next record or clear.
    for (const QVariant &entry : defaults.arrayForKey(kHistoryKey)) {
        const QString text = entry.toString();
        if (!text.isEmpty() && !m_entries.contains(text) && m_entries.size() < kMaximumEntries)
            m_entries.append(text);
    }
}

void WebPreviewHistory::record(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("about:blank"))
        return;
    // Removing before prepending moves a repeated address to the front instead of listing it
    // twice. The comparison is case-sensitive.
    m_entries.removeAll(text);
    m_entries.prepend(text);
    while (m_entries.size() > kMaximumEntries)
        m_entries.removeLast();
    store();
}

void WebPreviewHistory::clear()
{
    m_entries.clear();
    store();
}

QString WebPreviewHistory::completion(const QString &typed) const
{
    const QString prefix = typed.toLower();
    if (prefix.isEmpty())
        return QString();
    for (const QString &entry : m_entries) {
        const QString lower = entry.toLower();
        if (lower.startsWith(prefix))
            return lower;
        const qsizetype schemeEnd = lower.indexOf(QLatin1String("://"));
        if (schemeEnd < 0)
            continue;
        const QString afterScheme = lower.mid(schemeEnd + 3);
        if (afterScheme.startsWith(prefix))
            return afterScheme;
        if (afterScheme.startsWith(QLatin1String("www."))
            && afterScheme.mid(4).startsWith(prefix))
            return afterScheme.mid(4);
    }
    return QString();
}

void WebPreviewHistory::store()
{
    QVariantList list;
    for (const QString &entry : m_entries)
        list.append(entry);
    m_defaults.setObject(list, kHistoryKey);
}

namespace WebPreviewAddress {

QString addressToLoad(const QString &fieldText)
{
    const QString text = fieldText.trimmed();
    // A bare scheme counts as nothing entered; the empty result tells the caller there is no
    // address.
    if (text.isEmpty() || text.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0)
        return QString();
    if (hasScheme(text))
        return text;
    // A page on this computer, typed or dropped as its path.
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text).toString(QUrl::FullyEncoded);
    // Dropping only the tilde keeps the slash that joins the two parts: "~/a.html" becomes the
    // home path plus "/a.html".
    if (text.startsWith(QLatin1String("~/")))
        return QUrl::fromLocalFile(QDir::homePath() + text.mid(1)).toString(QUrl::FullyEncoded);
    return QStringLiteral("http://") + text;
}

QString introductionAddress()
{
    // The site's language folder; a string table without the entry answers its key, which is
    // no folder of the site.
    QString language = localizedString("short_language", "LocalizableSpecial");
    if (language.isEmpty() || language == QLatin1String("short_language")) {
        // A locale name such as "de_DE" is cut to "de"; "it_IT" or "C" falls back to "en". A
        // language from the string table is used without this check.
        const QString system = QLocale().name().left(2);
        language = system == QLatin1String("de") || system == QLatin1String("fr") ? system
                                                                                   : QStringLiteral("en");
    }
    return kProductWebSite + QStringLiteral("/%1/tpx-pro/web-preview").arg(language);
}

QString setTitleForAddress(const QString &address)
{
    QString title = address;
    const qsizetype schemeEnd = title.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0)
        title = title.mid(schemeEnd + 3);
    if (title.endsWith(QLatin1Char('/')))
        title.chop(1);
    return title.isEmpty() ? localizedString("Web Preview") : title;
}

} // namespace WebPreviewAddress
