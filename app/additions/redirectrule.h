#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QNetworkRequest;

// Which redirects a request may follow. None leads from HTTPS to a weaker scheme or away from
// the web; a request that carries a secret (a password, a sign-in key, card data) follows one
// only to the same scheme, host and port it was sent to, so the secret never reaches another
// server. Every client of the maker's services and of the store goes through it.
namespace RedirectRule {

bool allowed(const QUrl &original, const QUrl &target, bool carriesSecret);

// The request asks before each redirect; call before the reply is made.
void prepare(QNetworkRequest &request);
// The reply follows the allowed redirects of the prepared request; a refused one aborts it
// after `refused` was told the address.
void guard(QNetworkReply *reply, bool carriesSecret, std::function<void(const QUrl &target)> refused = {});

// What the user is told about a refused redirect: what differs from where the request was sent
// (the scheme, the host, the port), not the address it was sent to.
QString refusalText(const QUrl &original, const QUrl &target, bool carriesSecret);

} // namespace RedirectRule
