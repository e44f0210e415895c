#include "tpxevents.h"

#include "korvel.h"
#include "tpxcontroller.h"
#include "tpxnotifyhandler.h"
#include "tpxreplyreader.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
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
    ITPXNotifyHandler *handler = NotifiyHandlerFactory::getNotifyHandler(false);
    replyText = handler->SendToTpx(requestText);
    applicationNotAnswering = replyText.empty() && handler->lastRequestUnanswered();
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
    if (!activate)
        requestText += line("activate", "0");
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
    static const std::string component = "TPXController-TPXEvent::parseResult";
    if (replyText.empty())
        return nullptr;
    TpxProtocol::FontRequestReply reply;
    if (!TpxProtocol::readFontRequestReply(replyText, reply))
        return parseResultThroughTree();
    Logger::log(component, "response parsed");
    if (!reply.protocolVersion) {
        Logger::log(component, "no protocolversion tag suppled");
        return nullptr;
    }
    replyProtocolVersion = std::move(*reply.protocolVersion);
    uint32_t major = 0, minor = 0;
    if (!TPXController::separateVersion(replyProtocolVersion, major, minor) || major <= 1) {
        Logger::log(component, "required version too low. version was: " + replyProtocolVersion);
        return nullptr;
    }
    Logger::log("TPXController-TPXFontRequestEvent::parseResult", "starting parsing message");
    if (reply.error)
        throw *reply.error;
    Logger::log("TPXController-TPXFontRequestEvent::parseResult", "end parsing message");
    if (reply.showWindow)
        showWindow = *reply.showWindow;
    answerRecords(std::move(reply.fonts));
    // Callers that walk the reply get its tree, built only then.
    return Korvel::deferredRoot(replyText);
}

Korvel::XmlNodePtr TPXFontRequestEvent::parseResultThroughTree()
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
    answerRecords(std::move(replyFonts));
    return document;
}

void TPXFontRequestEvent::answerRecords(std::vector<TpxProtocol::Font> &&replyFonts)
{
    // The first reply font of each sync id answers every record with it; the last record it
    // answers takes it over, the others get copies.
    std::vector<size_t> answers(fontList.size(), SIZE_MAX);
    std::vector<size_t> uses(replyFonts.size(), 0);
    {
        std::unordered_map<std::string_view, size_t> bySyncId;
        bySyncId.reserve(replyFonts.size());
        for (size_t i = 0; i < replyFonts.size(); ++i)
            bySyncId.emplace(replyFonts[i].syncID, i);
        for (size_t i = 0; i < fontList.size(); ++i) {
            const auto found = bySyncId.find(fontList[i]->font.syncID);
            if (found != bySyncId.end()) {
                answers[i] = found->second;
                ++uses[found->second];
            }
        }
    }
    for (size_t i = 0; i < fontList.size(); ++i) {
        if (answers[i] == SIZE_MAX)
            continue;
        TPXFontInfo &record = *fontList[i];
        TpxProtocol::Font &answer = replyFonts[answers[i]];
        if (--uses[answers[i]] == 0)
            record.font = std::move(answer);
        else
            record.font = answer;
        record.isInLibrary = record.font.count != 0;
    }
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
    // The first record of each PostScript name is the one a reply font answers.
    std::unordered_map<std::string_view, TPXFontInfo *> byName;
    byName.reserve(fontList.size());
    for (const TPXFontInfoPtr &record : fontList)
        byName.emplace(record->font.psName, record.get());
    for (const Korvel::XmlNodePtr &child : document->getChildren("font")) {
        const Korvel::XmlNodePtr psNameNode = child->getFirstChild("psName");
        const std::string psName = psNameNode ? psNameNode->getContent() : std::string();
        if (const auto found = byName.find(psName); found != byName.end()) {
            TPXFontInfo *record = found->second;
            for (const Korvel::XmlNodePtr &field : child->getChildren()) {
                if (field->getName() == "type") {
                    record->font.type = TPXFontInfo::typeStringToEnum(field->getContent());
                } else if (field->getName() == "count") {
                    const long value = std::strtol(field->getContent().c_str(), nullptr, 10);
                    record->font.count = value > 0 && value <= long(UINT32_MAX) ? uint32_t(value) : 0;
                }
            }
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
