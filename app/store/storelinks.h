#pragma once

#include <QString>
#include <QStringList>

// What a "tpx:" address (the text after the scheme, slashes at both ends removed) asks of the
// store window. Only the exact forms count; anything else is ignored, so a link can never add
// fields to a store request.
namespace StoreLinks {

struct Link
{
    enum class Kind {
        Ignored,
        Beep,          // "search" with nothing after it
        TooShort,      // a search term of fewer than three characters
        Search,        // "search/<term>"
        Request,       // "req=<1-4>&id=<digits>&s=<text>"
        StoreHost,     // begins with a store-host prefix (not handled by this client)
    };
    Kind kind = Kind::Ignored;
    QString term;       // the search term, or the request's text
    int linkCode = 0;   // 1 to 4
    QString identifier; // digits
};

Link parse(const QString &text, const QStringList &storeHostPrefixes = {});

} // namespace StoreLinks
