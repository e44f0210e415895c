#pragma once
// A test mail sent through the server's mail settings, with the answers told to the user.

#include "server/admin/vladmintransport.h"

#include <QString>

namespace VLTestMail {
enum class Result { InvalidAddress, Sent, Failed };
// Refuses a malformed address here; the server's own description of a mail failure is shown
// as it came.
Result send(VLAdminTransport &transport, const QString &address);
// Only the address check, with its message.
bool acceptsAddress(const QString &address);
}
