#include "tpxevents.h"

#include "korvel.h"
#include "tpxcontroller.h"
#include "tpxnotifyhandler.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include <unistd.h>

namespace TPX {

namespace {

// Values come from documents: a line end inside one would start a line of its own.
std::string line(const char *tag, const std::string &value)
{
    return std::string("<") + tag + ">" + Korvel::oneLine(value) + "</" + tag + ">\n";
}

std::string typeLine(const TPXFontInfo &record)
{
    return record.font.type == TpxProtocol::Font::All ? std::string()
                                                      : line("type", record.getTypeString());
}

TpxProtocol::Font parseReplyFont(const Korvel::XmlNodePtr &element)
{
    using namespace TpxProtocol::HandlerHelpers;
    TpxProtocol::Font font;
    for (Korvel::XmlNodePtr child = element->getFirstTagChild(); child; child = child->getNextTagNode()) {
        const std::string name = child->getName();
        if (name == "type")
            font.type = TPXFontInfo::typeStringToEnum(child->getContent());
        else if (name == "syncID")
            font.syncID = child->getContent();
        else if (name == "fontInfo")
            font.fontInfos.push_back(parseFontInfo(child));
        else if (!parseCommonFontChild(font, name, child, "TPXController"))
            throw Korvel::Exception("could not parse node in <font> '" + name + "'", "TPXController");
    }
    return font;
}

} // namespace

bool beginsWithPositiveInteger(const std::string &text)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    bool digits = false, positive = false;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        digits = true;
        positive = positive || text[pos] != '0';
    }
    return digits && positive && !negative;
}

std::string TPXEvent::getApplicationInfo()
{
    const HostIdentity identity = hostIdentity();
    return line("targetApp", identity.appName) + line("targetClass", identity.eventClass)
           + line("targetPid", std::to_string(::getpid()));
}

void TPXEvent::send()
{
    replyText = NotifiyHandlerFactory::getNotifyHandler(false)->SendToTpx(requestText);
    hasValidReply = false;
    hasValidReply = parseResult() != nullptr;
}

Korvel::XmlNodePtr TPXEvent::parseResult()
{
    static const std::string component = "TPXController-TPXEvent::parseResult";
    if (replyText.empty())
        return nullptr;
    try {
        const std::shared_ptr<Korvel::IXmlParser> parser = Korvel::IXmlParser::getInstance("LibXmlParser");
        if (!parser)
            return nullptr;
        Logger::log(component, "parser instance created");
        parser->parseString(replyText);
        Logger::log(component, "response parsed");
        const Korvel::XmlNodePtr root = parser->getRootNode();
        if (!root)
            return nullptr;
        const Korvel::XmlNodePtr version = root->getFirstChild("protocolVersion");
        if (!version || version->isText()) {
            Logger::log(component, "no protocolversion tag suppled");
            return nullptr;
        }
        replyProtocolVersion = version->getContent();
        uint32_t major = 0, minor = 0;
        if (TPXController::separateVersion(replyProtocolVersion, major, minor) && major > 1)
            return root;
        Logger::log(component, "required version too low. version was: " + replyProtocolVersion);
    } catch (const std::exception &e) {
        Logger::log(component, e.what());
    } catch (...) {
        Logger::log(component, "unable to parse xml");
    }
    return nullptr;
}

std::string TPXFontRequestEvent::build()
{
    requestText = "<cmd>fontRequest</cmd>\n" + getApplicationInfo()
                  + line("protocolVersion", versionNumber);
    for (const TPXFontInfoPtr &record : fontList) {
        requestText += "<font>\n";
        requestText += line("syncID", record->font.syncID);
        requestText += line("psName", record->font.psName);
        requestText += typeLine(*record);
        if (!record->font.familyName.empty())
            requestText += line("familyName", record->font.familyName);
        if (!record->font.styleName.empty())
            requestText += line("styleName", record->font.styleName);
        requestText += "</font>\n";
    }
    requestText += "</cmd>\n";
    return requestText;
}

Korvel::XmlNodePtr TPXFontRequestEvent::parseResult()
{
    Korvel::XmlNodePtr document = TPXEvent::parseResult();
    if (!document)
        return nullptr;
    Logger::log("TPXController-TPXFontRequestEvent::parseResult", "starting parsing message");
    // Every reply font is read before any record changes, so an error changes none.
    std::vector<TpxProtocol::Font> replyFonts;
    std::optional<bool> window;
    for (const Korvel::XmlNodePtr &child : document->getChildren()) {
        const std::string name = child->getName();
        if (name == "showWindow")
            window = TpxProtocol::HandlerHelpers::parseBoolean(child->getContent());
        else if (name == "font")
            replyFonts.push_back(parseReplyFont(child));
    }
    Logger::log("TPXController-TPXFontRequestEvent::parseResult", "end parsing message");
    if (window)
        showWindow = *window;
    // The first reply font of each sync id answers every record with it.
    std::unordered_map<std::string, const TpxProtocol::Font *> bySyncId;
    for (const TpxProtocol::Font &font : replyFonts)
        bySyncId.emplace(font.syncID, &font);
    for (const TPXFontInfoPtr &record : fontList) {
        const auto found = bySyncId.find(record->font.syncID);
        if (found == bySyncId.end())
            continue;
        record->font = *found->second;
        record->isInLibrary = record->font.count != 0;
    }
    return document;
}

std::string TPXFontInfoEvent::build()
{
    requestText = "<cmd>showRequest</cmd>\n" + getApplicationInfo();
    for (const TPXFontInfoPtr &record : fontList) {
        requestText += "<font>\n";
        if (beginsWithPositiveInteger(record->selectedContainerID))
            requestText += line("containerID", record->selectedContainerID);
        requestText += line("psName", record->font.psName);
        requestText += typeLine(*record);
        requestText += "</font>\n";
    }
    requestText += "</cmd>\n";
    return requestText;
}

Korvel::XmlNodePtr TPXFontInfoEvent::parseResult()
{
    Korvel::XmlNodePtr document = TPXEvent::parseResult();
    if (!document)
        return nullptr;
    for (const Korvel::XmlNodePtr &child : document->getChildren("font")) {
        const Korvel::XmlNodePtr psNameNode = child->getFirstChild("psName");
        const std::string psName = psNameNode ? psNameNode->getContent() : std::string();
        for (const TPXFontInfoPtr &record : fontList) {
            if (record->font.psName != psName)
                continue;
            for (const Korvel::XmlNodePtr &field : child->getChildren()) {
                if (field->getName() == "type") {
                    record->font.type = TPXFontInfo::typeStringToEnum(field->getContent());
                } else if (field->getName() == "count") {
                    const long value = std::strtol(field->getContent().c_str(), nullptr, 10);
                    record->font.count = value > 0 && value <= long(UINT32_MAX) ? uint32_t(value) : 0;
                }
            }
            break;
        }
    }
    return document;
}

std::string TPXFontActivateEvent::build()
{
    requestText = "<cmd>activationRequest</cmd>\n";
    for (const TPXFontInfoPtr &record : fontList) {
        requestText += "<font>\n";
        requestText += line("containerID", beginsWithPositiveInteger(record->selectedContainerID)
                                               ? record->selectedContainerID
                                               : record->font.containerID);
        requestText += line("psName", record->font.psName);
        requestText += "</font>\n";
    }
    requestText += "</cmd>\n";
    return requestText;
}

Korvel::XmlNodePtr TPXFontActivateEvent::parseResult()
{
    TPXEvent::parseResult();
    return nullptr;
}

std::string TPXFontBuyEvent::build()
{
    requestText = "<cmd>buyRequest</cmd>\n";
    for (const TPXFontInfoPtr &record : fontList)
        requestText += "<font>\n" + line("psName", record->font.psName) + "</font>\n";
    requestText += "</cmd>\n";
    return requestText;
}

Korvel::XmlNodePtr TPXFontBuyEvent::parseResult()
{
    return TPXEvent::parseResult();
}

} // namespace TPX
