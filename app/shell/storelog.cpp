/*
 * Hands store traffic texts from the thread that logs them to one replaceable sink, which runs on
 * the application object's thread. Request texts are masked on the calling thread before they are
 * queued, so their listed secret fields never reach the sink. The sink is shared under a mutex and
 * looked up at delivery, so a text queued earlier goes to whichever sink is set by then.
 */
#include "shell/storelog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>

#include <algorithm>

namespace {

QMutex s_sinkMutex;
StoreLog::Sink s_sink;

void deliver(const QString &text, bool isResponse)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued without waiting, so store workers never stall on the window.
    QMetaObject::invokeMethod(app, [text, isResponse] {
        StoreLog::Sink sink;
        {
            // The lock covers just the copy: a sink that calls `setSink` while it runs would
            // otherwise deadlock on this non-recursive mutex.
            QMutexLocker lock(&s_sinkMutex);
            sink = s_sink;
        }
        if (sink)
            sink(text, isResponse);
    }, Qt::QueuedConnection);
}

} // namespace

// Copies the text field by field: "key=ab?c&x=1" becomes "key=********&x=1". Names match only at a
// field's start and by exact case, so "monkey=1" stays as it is.
QString maskedStoreLogText(const QString &text)
{
    static const QStringList secretFields = {
        QStringLiteral("data[password]="), QStringLiteral("data[PASSWD1]="),
        QStringLiteral("data[PASSWD2]="),  QStringLiteral("data[cc_nr]="),
        QStringLiteral("data[cc_securitycode]="), QStringLiteral("key="),
        QStringLiteral("USER_IDENT=")};
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Here a field starts (the text's start, or after "?" or "&").
        const QStringView rest = QStringView(text).mid(i);
        const auto secret = std::find_if(secretFields.begin(), secretFields.end(),
                                         [rest](const QString &f) { return rest.startsWith(f); });
        qsizetype end = i;
        if (secret != secretFields.end()) {
            // A secret value runs to the next "&", a "?" inside it included.
            result += *secret;
            result += QStringLiteral("********");
            end = text.indexOf(u'&', i);
            if (end < 0)
                break;
        } else {
            while (end < text.size() && text[end] != u'&' && text[end] != u'?')
                ++end;
            result += QStringView(text).mid(i, end - i);
            if (end >= text.size())
                break;
        }
        result += text[end];
        i = end + 1;
    }
    return result;
}

void TPXStoreLogRequest(const QString &text)
{
    deliver(maskedStoreLogText(text), false);
}

void TPXStoreLogResponse(const QString &text)
{
    deliver(text, true);
}

void StoreLog::setSink(Sink sink)
{
    QMutexLocker lock(&s_sinkMutex);
    s_sink = std::move(sink);
}
