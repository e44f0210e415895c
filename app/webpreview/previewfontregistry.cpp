/*
 * Numbers the fonts of the shown page and answers its font requests after checking key and origin.
 * startPage empties the table and draws a new key, idForFont then fills the table, ruleText turns
 * an id into CSS, and fontForRequest leads the address in that CSS back to the font. One
 * non-recursive mutex guards the shared state, so a method holding it must not call another that
 * locks; ruleText therefore takes no lock and leaves that to fontUrl.
 */
#include "webpreview/previewfontregistry.h"

#include <QMutexLocker>
#include <QRandomGenerator>

namespace {

QString randomKey()
{
    // Four 32-bit words become 32 lower-case hex digits. They contain no dash and survive QUrl's
    // lower-casing of hosts, which the exact comparison in fontForRequest relies on.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

void PreviewFontRegistry::startPage(const QUrl &pageUrl)
{
    QMutexLocker lock(&m_mutex);
    m_key = randomKey();
    m_pageUrl = pageUrl;
    m_lastId = 0;
    m_fonts.clear();
}

QUrl PreviewFontRegistry::pageUrl() const
{
    QMutexLocker lock(&m_mutex);
    return m_pageUrl;
}

void PreviewFontRegistry::setPageUrl(const QUrl &pageUrl)
{
    QMutexLocker lock(&m_mutex);
    // After a redirect to another host, fontForRequest would refuse the arrived page's own
    // requests if this still held the old address.
    m_pageUrl = pageUrl;
}

int PreviewFontRegistry::idForFont(const FontPtr &font, bool *isNew)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_fonts.cbegin(); it != m_fonts.cend(); ++it) {
        if (it.value() == font) {
            if (isNew)
                *isNew = false;
            return it.key();
        }
    }
    // Without a prior startPage the key is still empty, and fontForRequest refuses everything
    // under an empty key.
    if (m_key.isEmpty())
        m_key = randomKey();
    m_fonts.insert(++m_lastId, font);
    if (isNew)
        *isNew = true;
    return m_lastId;
}

FontPtr PreviewFontRegistry::fontForId(int id) const
{
    QMutexLocker lock(&m_mutex);
    return m_fonts.value(id);
}

int PreviewFontRegistry::lastId() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastId;
}

QString PreviewFontRegistry::familyName(int id)
{
    return QStringLiteral("TPXUnique-%1").arg(id);
}

QUrl PreviewFontRegistry::fontUrl(int id) const
{
    QMutexLocker lock(&m_mutex);
    return QUrl(QStringLiteral("%1://%2-%3").arg(QLatin1String(kScheme)).arg(id).arg(m_key));
}

QString PreviewFontRegistry::ruleText(int id) const
{
    return QStringLiteral("@font-face { font-family:'%1'; src: url('%2'); }")
        .arg(familyName(id), fontUrl(id).toString());
}

FontPtr PreviewFontRegistry::fontForRequest(const QUrl &requestUrl, const QUrl &initiator) const
{
    if (requestUrl.scheme() != QLatin1String(kScheme))
        return nullptr;
    const QString host = requestUrl.host();
    // For "3-ab12" the dash is at 1, giving id 3 and key "ab12"; a missing dash (-1) or an empty
    // id (0) is refused.
    const qsizetype dash = host.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return nullptr;
    bool isNumber = false;
    const int id = host.left(dash).toInt(&isNumber);
    QMutexLocker lock(&m_mutex);
    if (!isNumber || m_key.isEmpty() || host.mid(dash + 1) != m_key)
        return nullptr;
    // A page opened from a file has no origin of its own: its requests come from an opaque
    // ("null") or file origin, and are taken only while that local page is the one shown.
    const bool localPage = m_pageUrl.isLocalFile()
                           && (initiator.isEmpty() || initiator.toString() == QLatin1String("null")
                               || initiator.scheme() == QLatin1String("file"));
    if (!localPage && !sameOrigin(initiator, m_pageUrl))
        return nullptr;
    return m_fonts.value(id);
}
