#pragma once

#include <QString>

#include <functional>

// Every store request and reply, and every feedback request, can be shown in the developer
// debug window. Secrets never reach it: the values of the password, card, session-key and
// user-identity fields of a logged request are replaced by eight asterisks.

// The text with the values of "data[password]", "data[PASSWD1]", "data[PASSWD2]", every
// "data[cc_...]" card field, "key" and "USER_IDENT" masked. A field starts at the text's
// start or after "?" or "&"; its value runs to the next "&" or the end. Names may stand
// with their brackets percent-escaped ("data%5Bcc_nr%5D").
QString maskedStoreLogText(const QString &text);
// A reply (property-list text) with the value of every entry named "key" masked.
QString maskedStoreReplyText(const QString &text);

// From any thread: hand one request (masked) or reply to the debug window on the main thread.
void TPXStoreLogRequest(const QString &text);
void TPXStoreLogResponse(const QString &text);

namespace StoreLog {
// Where the texts go (the debug window); called on the main thread. None by default.
using Sink = std::function<void(const QString &text, bool isResponse)>;
void setSink(Sink sink);
} // namespace StoreLog
