/*
 * Decides hop by hop whether a network reply may follow a redirect. The request must be prepared
 * before it is sent, so that Qt waits for a verdict; the guard on its reply then lets the hop go
 * on, or reports the target and aborts. A refusal can be worded for the user by naming what
 * differs between the two addresses.
 */
#include "additions/redirectrule.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace RedirectRule {

namespace {

int portOf(const QUrl &url)
{
    // A missing port counts as the scheme's default, so https with no port equals https with 443
    // written out.
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

} // namespace

bool allowed(const QUrl &original, const QUrl &target, bool carriesSecret)
{
    if (!target.isValid() || !isWeb(target))
        return false;
    // Applies without a secret too: a request that began on https may not drop to http, while http
    // to https passes this test.
    if (original.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
        return false;
    if (!carriesSecret)
        return true;
    // With a secret, scheme, host and port must all match, so even http to https on the same host
    // is refused.
    return target.scheme() == original.scheme()
           && target.host().compare(original.host(), Qt::CaseInsensitive) == 0
           && portOf(target) == portOf(original);
}

void prepare(QNetworkRequest &request)
{
    // Under this policy Qt follows a redirect only once redirectAllowed is emitted, which guard
    // does.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

void guard(QNetworkReply *reply, bool carriesSecret, std::function<void(const QUrl &target)> refused)
{
    // Every hop is measured against where the request was first sent.
    const QUrl original = reply->request().url();
    const QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [guarded, original, carriesSecret, refused = std::move(refused)](const QUrl &url) {
                         if (!guarded)
                             return;
                         const QUrl target = original.resolved(url);
                         if (allowed(original, target, carriesSecret)) {
                             emit guarded->redirectAllowed();
                             return;
                         }
                         // Called before the abort, so the caller has the target by the time the
                         // reply reports that it finished.
                         if (refused)
                             refused(target);
                         guarded->abort();
                     });
}

QString refusalText(const QUrl &original, const QUrl &target, bool carriesSecret)
{
    QStringList differences;
    const bool sameScheme = target.scheme() == original.scheme();
    if (!sameScheme)
        differences.append(QStringLiteral("%1 \u2192 %2").arg(original.scheme(), target.scheme()));
    // Another scheme brings its own default port: only a port written out is news then.
    const bool otherPort = sameScheme ? portOf(target) != portOf(original)
                                      : target.port() != -1 && target.port() != original.port();
    // A different host hides a different port: the port is named only when the host stayed the
    // same. Going from https to http, both without a port, names just the scheme; http with 80
    // written out adds port 80.
    if (!target.host().isEmpty() && target.host().compare(original.host(), Qt::CaseInsensitive) != 0)
        differences.append(fillPlaceholders(localizedString("another host, %@"), {target.host()}));
    else if (!target.host().isEmpty() && otherPort)
        differences.append(
            fillPlaceholders(localizedString("another port, %@"), {QString::number(target.port(portOf(target)))}));
    // The message always needs something to show, so the whole target stands in when no difference
    // was found.
    if (differences.isEmpty())
        differences.append(target.toDisplayString());
    const QString what = differences.join(QStringLiteral("; "));
    if (carriesSecret)
        return fillPlaceholders(localizedString("The server redirected a request carrying your password or "
                                                "sign-in key to another address (%@). It was not followed: "
                                                "nothing was sent there."),
                                {what});
    return fillPlaceholders(localizedString("The server redirected a secure request to an insecure address (%@). "
                                            "It was not followed."),
                            {what});
}

} // namespace RedirectRule
