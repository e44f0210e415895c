#pragma once
// What reading one font request reply does to an event and its records, written out so that
// two ways of reading the same reply can be compared: the one-pass reader and the tree.
#include "korvel.h"
#include "tpxevents.h"

#include <memory>
#include <sstream>
#include <string>

namespace ReplyOutcome {

// Records as a document holds them: a twin sync id, one without sync id, one no reply names.
inline TPX::TPXFontList records()
{
    TPX::TPXFontList list;
    for (const auto &[syncID, psName] : {std::pair<const char *, const char *>{"1", "Alpha-Regular"},
                                         {"2", "Beta-Bold"},
                                         {"1", "Alpha-Twin"},
                                         {"", "NoSync"},
                                         {"9", "Unanswered"}}) {
        auto record = std::make_shared<TPX::TPXFontInfo>();
        record->font.syncID = syncID;
        record->font.psName = psName;
        record->font.count = 7;
        list.push_back(record);
    }
    return list;
}

inline void describe(std::ostream &out, const TpxProtocol::Font &font)
{
    out << "syncID=[" << font.syncID << "] type=" << font.type << " psName=[" << font.psName
        << "] styleName=[" << font.styleName << "] familyName=[" << font.familyName
        << "] count=" << font.count << " isActive=" << font.isActive
        << " typeMatchingCount=" << font.typeMatchingCount
        << " isTypeMatchingActive=" << font.isTypeMatchingActive << " typeMatchingContainerID=["
        << font.typeMatchingContainerID << "] containerID=[" << font.containerID
        << "] activationSuccessful=" << font.activationSuccessful << " handled=" << font.handled
        << " fontInfos=";
    for (const TpxProtocol::Font::Info &info : font.fontInfos)
        out << "{[" << info.containerID << "] [" << info.description << "]}";
}

// Reads `reply` into a fresh event over records() with `read` (a member of the event) and
// writes out everything the reading decided.
inline std::string read(const std::string &reply,
                        Korvel::XmlNodePtr (TPX::TPXFontRequestEvent::*read)())
{
    TPX::TPXFontRequestEvent event;
    event.fontList = records();
    event.replyText = reply;
    event.replyProtocolVersion = "earlier";
    std::ostringstream out;
    try {
        out << "document=" << ((event.*read)() != nullptr);
    } catch (const Korvel::Exception &e) {
        out << "thrown=[" << e.message() << "]";
    }
    out << "\nversion=[" << event.replyProtocolVersion << "] showWindow=" << event.showWindow << "\n";
    for (const TPX::TPXFontInfoPtr &record : event.fontList) {
        out << "inLibrary=" << record->isInLibrary << " ";
        describe(out, record->font);
        out << "\n";
    }
    return out.str();
}

} // namespace ReplyOutcome
