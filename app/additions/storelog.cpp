#include "additions/storelog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>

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
            QMutexLocker lock(&s_sinkMutex);
            sink = s_sink;
        }
        if (sink)
            sink(text, isResponse);
    }, Qt::QueuedConnection);
}

} // namespace

namespace {

// The length of the secret field name the text starts with ("name="), or 0.
qsizetype secretFieldLength(QStringView rest)
{
    static const QStringList exactFields = {
        QStringLiteral("data[password]="), QStringLiteral("data[PASSWD1]="),
        QStringLiteral("data[PASSWD2]="),  QStringLiteral("key="),
        QStringLiteral("USER_IDENT=")};
    for (const QString &field : exactFields)
        if (rest.startsWith(field))
            return field.size();
    // Card fields: every "data[cc_...]".
    static const QString cardPrefix = QStringLiteral("data[cc_");
    if (rest.startsWith(cardPrefix)) {
        const qsizetype close = rest.indexOf(QLatin1String("]="));
        const qsizetype amp = rest.indexOf(u'&');
        if (close > 0 && (amp < 0 || close < amp))
            return close + 2;
    }
    return 0;
}

} // namespace

QString maskedStoreLogText(const QString &input)
{
    // Escaped brackets are read as brackets, so that an encoded form is masked alike.
    QString text = input;
    if (text.contains(u'%')) {
        text.replace(QLatin1String("%5B"), QLatin1String("["), Qt::CaseInsensitive);
        text.replace(QLatin1String("%5D"), QLatin1String("]"), Qt::CaseInsensitive);
    }
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Here a field starts (the text's start, or after "?" or "&").
        const QStringView rest = QStringView(text).mid(i);
        const qsizetype secret = secretFieldLength(rest);
        qsizetype end = i;
        if (secret > 0) {
            // A secret value runs to the next "&", a "?" inside it included.
            result += rest.left(secret);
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

QString maskedStoreReplyText(const QString &text)
{
    // XML property lists: <key>key</key> followed by its value element.
    static const QRegularExpression xmlKey(
        QStringLiteral("(<key>\\s*key\\s*</key>\\s*<(string|integer|data)>)[^<]*(</\\2>)"));
    // Text property lists: key = value; or "key" = "value";
    static const QRegularExpression textKey(
        QStringLiteral("((?:^|[{;\\s])\"?key\"?\\s*=\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^;\\s}]*)"));
    QString result = text;
    result.replace(xmlKey, QStringLiteral("\\1********\\3"));
    result.replace(textKey, QStringLiteral("\\1********"));
    return result;
}

void TPXStoreLogRequest(const QString &text)
{
    deliver(maskedStoreLogText(text), false);
}

void TPXStoreLogResponse(const QString &text)
{
    deliver(maskedStoreReplyText(text), true);
}

void StoreLog::setSink(Sink sink)
{
    QMutexLocker lock(&s_sinkMutex);
    s_sink = std::move(sink);
}
