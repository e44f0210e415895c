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

uint32_t parseCount(const Korvel::XmlNode &node, const char *tag)
{
    uint32_t value = 0;
    const std::string content = node.content();
    if (!Korvel::safeParse(content, value))
        throw Korvel::Exception("TPXController", std::string("could not parse <") + tag + "> '"
                                                     + content + "'");
    return value;
}

TpxProtocol::Font parseReplyFont(const Korvel::XmlNode &element)
{
    using namespace TpxProtocol::HandlerHelpers;
    TpxProtocol::Font font;
    for (const Korvel::XmlNode &child : element.childElements()) {
        const std::string name = child.name();
        if (name == "type")
            font.type = TPXFontInfo::typeStringToEnum(child.content());
        else if (name == "syncID")
            font.syncID = child.content();
        else if (name == "psName")
            font.psName = child.content();
        else if (name == "styleName")
            font.styleName = child.content();
        else if (name == "familyName")
            font.familyName = child.content();
        else if (name == "count")
            font.count = parseCount(child, "count");
        else if (name == "isActive")
            font.isActive = parseBoolean(child.content());
        else if (name == "typeMatchingCount")
            font.typeMatchingCount = parseCount(child, "typeMatchingCount");
        else if (name == "isTypeMatchingActive")
            font.isTypeMatchingActive = parseBoolean(child.content());
        else if (name == "typeMatchingContainerID")
            font.typeMatchingContainerID = child.content();
        else if (name == "fontInfo")
            font.fontInfos.push_back(parseFontInfo(child));
        else if (name == "containerID")
            font.containerID = child.content();
        else if (name == "activationSuccessfull")
            font.activationSuccessful = parseBoolean(child.content());
        else
            throw Korvel::Exception("TPXController", "could not parse node in <font> '" + name + "'");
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

std::shared_ptr<Korvel::XmlDocument> TPXEvent::parseResult()
{
    static const std::string component = "TPXController-TPXEvent::parseResult";
    if (replyText.empty())
        return nullptr;
    try {
        std::shared_ptr<Korvel::XmlDocument> document = Korvel::XmlDocument::parse(replyText);
        Logger::log(component, "response parsed");
        const Korvel::XmlNode root = document->root();
        if (!root)
            return nullptr;
        const Korvel::XmlNode version = root.firstChildElement("protocolVersion");
        if (!version) {
            Logger::log(component, "no protocolversion tag suppled");
            return nullptr;
        }
        replyProtocolVersion = version.content();
        uint32_t major = 0, minor = 0;
        if (TPXController::separateVersion(replyProtocolVersion, major, minor) && major > 1)
            return document;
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

std::shared_ptr<Korvel::XmlDocument> TPXFontRequestEvent::parseResult()
{
    std::shared_ptr<Korvel::XmlDocument> document = TPXEvent::parseResult();
    if (!document)
        return nullptr;
    // Every reply font is read before any record changes, so an error changes none.
    std::vector<TpxProtocol::Font> replyFonts;
    std::optional<bool> window;
    for (const Korvel::XmlNode &child : document->root().children()) {
        const std::string name = child.name();
        if (name == "showWindow")
            window = TpxProtocol::HandlerHelpers::parseBoolean(child.content());
        else if (name == "font")
            replyFonts.push_back(parseReplyFont(child));
    }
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

std::shared_ptr<Korvel::XmlDocument> TPXFontInfoEvent::parseResult()
{
    std::shared_ptr<Korvel::XmlDocument> document = TPXEvent::parseResult();
    if (!document)
        return nullptr;
    for (const Korvel::XmlNode &child : document->root().children()) {
        if (child.name() != "font")
            continue;
        const std::string psName = child.firstChildElement("psName").content();
        for (const TPXFontInfoPtr &record : fontList) {
            if (record->font.psName != psName)
                continue;
            for (const Korvel::XmlNode &field : child.childElements()) {
                if (field.name() == "type") {
                    record->font.type = TPXFontInfo::typeStringToEnum(field.content());
                } else if (field.name() == "count") {
                    const long value = std::strtol(field.content().c_str(), nullptr, 10);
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

std::shared_ptr<Korvel::XmlDocument> TPXFontActivateEvent::parseResult()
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

std::shared_ptr<Korvel::XmlDocument> TPXFontBuyEvent::parseResult()
{
    return TPXEvent::parseResult();
}

} // namespace TPX
