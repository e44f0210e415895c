#pragma once

#include "korvel.h"
#include "tpxprotocol.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TpxProtocol {

// What a cleaned font request reply says, as the request event reads it from the tree: the
// root's first child named "protocolVersion", its last "showWindow" child and its "font"
// children in order.
struct FontRequestReply
{
    std::optional<std::string> protocolVersion;
    std::optional<bool> showWindow;
    std::vector<Font> fonts;
    // The first font field no application writes (an unknown name, a count that is no
    // number); the request event throws it once the version is known to be recent enough.
    std::optional<Korvel::Exception> error;
};

// Reads the reply in one pass, without building a tree. Returns false, with `reply` in no
// particular state, for any text it leaves to libxml2: an XML declaration or DOCTYPE,
// attributes, namespace prefixes, names outside ASCII, other entities, carriage returns,
// control characters, malformed UTF-8 or markup, truncation, deep nesting or very long runs.
// Those go through the tree, which refuses or reads them as it always did.
bool readFontRequestReply(std::string_view text, FontRequestReply &reply);

} // namespace TpxProtocol
