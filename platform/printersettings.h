#pragma once

#include <QString>
#include <QUrl>

// The desktop's printer settings, as the print window's printer menu opens them: the printer
// settings program where it is installed, else the printing service's own settings page in the
// browser where the service answers. Neither: nothing is started and the caller says why.
namespace PrinterSettings {

enum class Opened { Program, WebPage, Nothing };

// The settings page of the printing service: the server CUPS_SERVER names (host[:port]; a
// local socket path means this computer), else this computer on CUPS's port 631.
QUrl webPage();
// Starts what the desktop offers; `why` is the user's explanation when nothing was started.
Opened open(QString *why);

} // namespace PrinterSettings
