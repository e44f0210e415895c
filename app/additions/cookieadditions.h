#pragma once

#include <QDateTime>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

// Matching HTTP cookies to requests by the rules of RFC 6265: host names without regard to
// case, paths only at "/" boundaries, "Secure" cookies only over https.

// A session cookie (no expiry date) is never expired.
bool isExpired(const QNetworkCookie &cookie,
               const QDateTime &now = QDateTime::currentDateTimeUtc());
// A domain with a leading dot is for that host and every host below it; one without is for
// that host only.
bool isForHost(const QNetworkCookie &cookie, const QString &host);
// False for a null path; "/shop" is for "/shop" and "/shop/cart", not "/shopping".
bool isForPath(const QNetworkCookie &cookie, const QString &path);
// Not expired, for the URL's host and path, and not a secure cookie on a plain connection;
// decided by QNetworkCookieJar, as a request of ours would be.
bool isForRequest(const QNetworkCookie &cookie, const QUrl &url);
// Same name, domain and path; value and expiry are not compared.
bool isEqual(const QNetworkCookie &cookie, const QNetworkCookie &other);
