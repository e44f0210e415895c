// Feeds arbitrary text to the plug-in core's reading of the application's replies, as a host
// plug-in receives them; the first byte picks the reader: the font request's reply (merged
// into the records of a request), the show request's, the activation request's, the
// namespaced reply checked against the protocol's schema, or the font request's reply as it
// came. The first three see the text as the transport hands it on, cleaned. The font
// request's reply is read both in one pass and through the tree, and the two must agree.
#include "fuzztarget.h"

#include "../plugincore/replyoutcome.h"

#include "korvel.h"
#include "tpxevents.h"
#include "tpxhandler.h"
#include "tpxnotifyhandler.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

TPX::TPXFontList records()
{
    TPX::TPXFontList list;
    for (const char *name : {"Alpha-Regular", "Beta-Bold", "Alpha-Regular"}) {
        auto record = std::make_shared<TPX::TPXFontInfo>();
        record->font.psName = name;
        record->font.syncID = std::to_string(list.size() + 1);
        list.push_back(record);
    }
    return list;
}

const TpxProtocol::Handler *schemaHandler()
{
    static const std::unique_ptr<TpxProtocol::Handler> handler = [] {
        std::ifstream file(TYPARIUM_TESTS_SOURCE_DIR "/plugincore/communication.xsd");
        std::stringstream text;
        text << file.rdbuf();
        try {
            return std::make_unique<TpxProtocol::Handler>(text.str());
        } catch (const Korvel::Exception &) {
            return std::unique_ptr<TpxProtocol::Handler>();
        }
    }();
    return handler.get();
}

// Stops at the first reply the two ways read differently.
void readAlike(const std::string &text)
{
    const std::string onePass = ReplyOutcome::read(text, &TPX::TPXFontRequestEvent::parseResult);
    const std::string tree =
        ReplyOutcome::read(text, &TPX::TPXFontRequestEvent::parseResultThroughTree);
    if (onePass != tree) {
        std::fprintf(stderr, "read in one pass:\n%s\nread through the tree:\n%s\n", onePass.c_str(),
                     tree.c_str());
        std::abort();
    }
}

} // namespace

TYPARIUM_FUZZ_TARGET(pluginreply)
{
    if (size == 0)
        return 0;
    const std::string raw(reinterpret_cast<const char *>(data) + 1, size - 1);
    // The transport cleans the application's text before the events read it.
    const int reader = data[0] % 5;
    const std::string text = reader >= 3 ? raw : TPX::cleanReply(raw);
    // A reply that names fonts as no application writes them is refused with an exception;
    // anything else escaping is a fault.
    try {
        switch (reader) {
        case 0:
        case 4:
            readAlike(text);
            break;
        case 1: {
            TPX::TPXFontInfoEvent event;
            event.fontList = records();
            event.replyText = text;
            event.parseResult();
            break;
        }
        case 2: {
            TPX::TPXFontActivateEvent event;
            event.fontList = records();
            event.replyText = text;
            event.parseResult();
            break;
        }
        case 3:
            if (const TpxProtocol::Handler *handler = schemaHandler())
                handler->parseReply(text);
            break;
        }
    } catch (const Korvel::Exception &) {
    } catch (const std::runtime_error &) {
    }
    return 0;
}
