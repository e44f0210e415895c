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
    if (original.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
        return false;
    if (!carriesSecret)
        return true;
    return target.scheme() == original.scheme()
           && target.host().compare(original.host(), Qt::CaseInsensitive) == 0
           && portOf(target) == portOf(original);
}

void prepare(QNetworkRequest &request)
{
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
                         if (refused)
                             refused(target);
                         guarded->abort();
                     });
}

QString refusalText(const QUrl &target, bool carriesSecret)
{
    const QString where = target.host().isEmpty() ? target.toDisplayString() : target.host();
    if (carriesSecret)
        return fillPlaceholders(localizedString("The server redirected a request carrying your password or "
                                                "sign-in key to another address (%@). It was not followed: "
                                                "nothing was sent there."),
                                {where});
    return fillPlaceholders(localizedString("The server redirected a secure request to an insecure address (%@). "
                                            "It was not followed."),
                            {where});
}

} // namespace RedirectRule
