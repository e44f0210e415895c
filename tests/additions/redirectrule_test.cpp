// Which redirects a request follows: none to a weaker scheme, and one that carries a secret
// only to where it was sent; checked as a table and with two loopback servers through the
// updater's own downloader.
#include "../peers/store/storeservice.h"
#include "eventloop.h"

#include "additions/redirectrule.h"
#include "additions/securedownload.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace redirectrule_test {

TEST(RedirectRule, SecretsStayWithTheirServerAndNothingLeavesHttps)
{
    const struct
    {
        const char *from;
        const char *to;
        bool secret;
        bool followed;
    } cases[] = {
        {"https://store.example/a", "https://store.example/b", true, true},
        {"https://store.example/a", "https://STORE.example:443/b", true, true},
        {"https://store.example/a", "https://other.example/b", true, false},
        {"https://store.example/a", "https://store.example:8443/b", true, false},
        {"https://store.example/a", "http://store.example/b", true, false},
        {"http://store.example/a", "https://store.example/b", true, false},
        {"https://store.example/a", "https://other.example/b", false, true},
        {"https://store.example/a", "http://other.example/b", false, false},
        {"http://store.example/a", "https://other.example/b", false, true},
        {"https://store.example/a", "file:///etc/passwd", false, false},
        {"https://store.example/a", "ftp://store.example/b", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RedirectRule::allowed(QUrl(QLatin1String(c.from)), QUrl(QLatin1String(c.to)), c.secret), c.followed)
            << c.from << " -> " << c.to << (c.secret ? " (secret)" : "");
}

// A refusal names what differs from where the request went, never that address itself.
TEST(RedirectRule, ARefusalNamesWhatDiffers)
{
    const struct
    {
        const char *to;
        bool secret;
        const char *named;
    } cases[] = {
        {"http://127.0.0.1:8443/b", true, "(https \u2192 http)"},
        {"https://127.0.0.1:9443/b", true, "(another port, 9443)"},
        {"https://127.0.0.2:8443/b", true, "(another host, 127.0.0.2)"},
        {"http://127.0.0.1:9/b", false, "(https \u2192 http; another port, 9)"},
        {"http://127.0.0.1/b", false, "(https \u2192 http)"},
        {"file:///etc/passwd", false, "(https \u2192 file)"},
    };
    const QUrl from(QStringLiteral("https://127.0.0.1:8443/a"));
    for (const auto &c : cases) {
        const QString text = RedirectRule::refusalText(from, QUrl(QLatin1String(c.to)), c.secret);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << c.to << ": " << text.toStdString();
    }
}

// The updater's report (a form) redirected to another server is not sent there; its feed,
// which carries nothing of the user's, follows the same redirect.
TEST(RedirectRule, TheUpdatersReportGoesToNoOtherServer)
{
    StoreService service;
    StoreService other(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.isListening());
    service.setRedirect(0, QUrl(other.url() + QStringLiteral("report")), 307);
    service.setPathAnswer("/typarium/feed", {"", 302, {{"Location", (other.url() + "feed").toUtf8()}}});
    other.setPathAnswer("/typarium/feed", {"version 2", 200, {}});

    SecureDownload::Fetcher fetcher;
    fetcher.setTimeoutMs(5000);
    QByteArray reply;
    const QByteArray report = "request=0&data[machine]=mine";
    EXPECT_FALSE(fetcher.fetch(QUrl(service.url()), &reply, 1024, false, &report));
    EXPECT_TRUE(fetcher.errorString().contains(QStringLiteral("127.0.0.2"))) << fetcher.errorString().toStdString();
    turnEventLoopUntil([] { return false; }, 200);
    EXPECT_TRUE(other.requests().isEmpty());

    ASSERT_TRUE(fetcher.fetch(QUrl(service.url() + QStringLiteral("feed")), &reply, 1024));
    EXPECT_EQ(reply, QByteArray("version 2"));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_EQ(other.requests().first().method, QByteArray("GET"));
}

} // namespace redirectrule_test
