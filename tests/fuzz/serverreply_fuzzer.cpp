// Feeds arbitrary bytes to the font-server client as a received stream: cut into messages at
// the separator, each inflated when compressed and read into records under the caps.
#include "fuzztarget.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlxmlparser.h"

#include <cstdlib>
#include <cstring>
#include <string>

TYPARIUM_FUZZ_TARGET(serverreply)
{
    const std::string stream(reinterpret_cast<const char *>(data), size);
    const std::string separator(reinterpret_cast<const char *>(kCommandSeparator),
                                kCommandSeparatorLength);
    size_t at = 0;
    for (;;) {
        const size_t end = stream.find(separator, at);
        const std::string message = stream.substr(at, end == std::string::npos ? std::string::npos : end - at);
        VLXMLParser reply;
        if (reply.parseXML(message.data(), message.size(), false)) {
            reply.statusCode();
            reply.errorDescription();
            reply.information()->stringForKey("databaseIdentifier");
        }
        unsigned char *out = nullptr;
        const unsigned length = DecompressBytes(reinterpret_cast<const unsigned char *>(message.data()),
                                                unsigned(message.size()), &out, 1 << 24);
        if (length)
            std::free(out);
        if (end == std::string::npos)
            break;
        at = end + separator.size();
    }
    return 0;
}
