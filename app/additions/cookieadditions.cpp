/*
 * Tests cookies against hosts, paths and whole requests. The host and path functions compare texts
 * themselves, while isForRequest() puts a copy of the cookie into a temporary jar and lets Qt do
 * the matching.
 */
#include "additions/cookieadditions.h"

#include <QNetworkCookieJar>

namespace {

// Only to reach the jar's own matching of one cookie against a URL.
class SingleCookieJar : public QNetworkCookieJar
{
public:
    // setAllCookies() is protected in QNetworkCookieJar, hence the subclass.
    explicit SingleCookieJar(const QNetworkCookie &cookie) { setAllCookies({cookie}); }
};

} // namespace

bool isExpired(const QNetworkCookie &cookie, const QDateTime &now)
{
    return !cookie.isSessionCookie() && cookie.expirationDate() < now;
}

bool isForHost(const QNetworkCookie &cookie, const QString &host)
{
    const QString domain = cookie.domain().toLower();
    const QString name = host.toLower();
    if (domain.isEmpty() || name.isEmpty())
        return false;
    if (domain == name)
        return true;
    if (!domain.startsWith(QLatin1Char('.')))
        return false;
    // ".example.com" is for "example.com" and "www.example.com", never "badexample.com".
    return name == QStringView(domain).mid(1) || name.endsWith(domain);
}

bool isForPath(const QNetworkCookie &cookie, const QString &path)
{
    // A null path is refused, whereas an empty one counts as "/" below.
    if (path.isNull())
        return false;
    const QString cookiePath = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    const QString requestPath = path.isEmpty() ? QStringLiteral("/") : path;
    if (!requestPath.startsWith(cookiePath))
        return false;
    // The equal-size test comes first and keeps at() in range. For "/shop", the character at 5 is
    // "/" in "/shop/cart" but "p" in "/shopping".
    return requestPath.size() == cookiePath.size() || cookiePath.endsWith(QLatin1Char('/'))
           || requestPath.at(cookiePath.size()) == QLatin1Char('/');
}

bool isForRequest(const QNetworkCookie &cookie, const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || isExpired(cookie))
        return false;
    // setAllCookies() stores a cookie as it is, so the copy gets its lower-case domain and default
    // path here.
    QNetworkCookie normalized = cookie;
    normalized.setDomain(cookie.domain().toLower());
    if (normalized.path().isEmpty())
        normalized.setPath(QStringLiteral("/"));
    SingleCookieJar jar(normalized);
    return !jar.cookiesForUrl(url).isEmpty();
}

bool isEqual(const QNetworkCookie &cookie, const QNetworkCookie &other)
{
    return cookie.hasSameIdentifier(other);
}
