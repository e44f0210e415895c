/*
 * Checks when a stored cookie belongs to a request and when two cookies count as the same. A table
 * of domain, path, secure flag and URL goes through isForRequest(), and the same rows are then put
 * to the separate host and path checks, so the parts cannot drift away from the whole. Expiry and
 * identity are tested on copies of one cookie that differ in a single respect.
 */
#include "additions/cookieadditions.h"

#include <gtest/gtest.h>

namespace cookie_test {

namespace {
// Name and value are the same for every cookie, so only domain, path and the secure flag can make
// a difference. No expiry date is set, which makes it a session cookie.
QNetworkCookie cookie(const char *domain, const char *path, bool secure = false)
{
    QNetworkCookie c("session", "v");
    c.setDomain(QString::fromLatin1(domain));
    c.setPath(QString::fromLatin1(path));
    c.setSecure(secure);
    return c;
}
} // namespace

TEST(Cookies, MatchingTable)
{
    struct Case { const char *domain; const char *path; bool secure; const char *url; bool match; };
    const Case cases[] = {
        // Domains: a leading dot reaches the host and every host below it.
        {".example.com", "/", false, "http://example.com/", true},
        {".example.com", "/", false, "http://www.example.com/", true},
        {".example.com", "/", false, "http://a.b.example.com/x", true},
        {".example.com", "/", false, "http://badexample.com/", false},
        {".example.com", "/", false, "http://example.com.evil.org/", false},
        {"example.com", "/", false, "http://example.com/", true},
        {"example.com", "/", false, "http://www.example.com/", false},
        // Host names without regard to case.
        {".Example.COM", "/", false, "http://WWW.example.com/", true},
        // Paths only at "/" boundaries.
        {"shop.test", "/shop", false, "http://shop.test/shop", true},
        {"shop.test", "/shop", false, "http://shop.test/shop/cart", true},
        {"shop.test", "/shop", false, "http://shop.test/shopping", false},
        {"shop.test", "/shop/", false, "http://shop.test/shop/cart", true},
        {"shop.test", "/shop/", false, "http://shop.test/shop", false},
        {"shop.test", "/", false, "http://shop.test", true},
        // Secure cookies only over https.
        {"shop.test", "/", true, "http://shop.test/", false},
        {"shop.test", "/", true, "https://shop.test/", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isForRequest(cookie(c.domain, c.path, c.secure), QUrl(QLatin1String(c.url))),
                  c.match)
            << c.domain << " " << c.path << " " << c.url;
        const QUrl url(QLatin1String(c.url));
        const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
        // Host and path know nothing of the scheme. A secure cookie on plain http fits both and is
        // still refused, so such rows cannot be compared this way.
        if (!c.secure) {
            EXPECT_EQ(isForHost(cookie(c.domain, c.path), url.host())
                          && isForPath(cookie(c.domain, c.path), path),
                      c.match)
                << c.domain << " " << c.path << " " << c.url;
        }
    }
    // An empty path matches nothing, not even a cookie for "/".
    EXPECT_FALSE(isForPath(cookie("a.test", "/"), QString()));
}

TEST(Cookies, ExpiryAndIdentity)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QNetworkCookie session = cookie("a.test", "/");
    // Without an expiry date a cookie does not expire by time.
    EXPECT_FALSE(isExpired(session));
    QNetworkCookie old = session;
    // The margins of a minute back and a day ahead keep the result independent of how long the
    // test takes.
    old.setExpirationDate(now.addSecs(-60));
    EXPECT_TRUE(isExpired(old));
    // Host and path still fit here, so the expiry alone causes the refusal.
    EXPECT_FALSE(isForRequest(old, QUrl("http://a.test/")));
    QNetworkCookie later = session;
    later.setExpirationDate(now.addDays(1));
    EXPECT_FALSE(isExpired(later));
    EXPECT_TRUE(isForRequest(later, QUrl("http://a.test/")));

    // Value and expiry are not part of a cookie's identity.
    later.setValue("other");
    // These two now differ in value and expiry date but share name, domain and path.
    EXPECT_TRUE(isEqual(session, later));
    // A different path or a different domain is enough to make another cookie.
    EXPECT_FALSE(isEqual(session, cookie("a.test", "/x")));
    EXPECT_FALSE(isEqual(session, cookie("b.test", "/")));
}

} // namespace cookie_test
