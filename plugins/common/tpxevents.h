#pragma once

#include "tpxfontinfo.h"
#include "xmlparser.h"

#include <memory>
#include <string>
#include <vector>

namespace TPX {

// The protocol version the plug-ins write into font requests.
inline constexpr const char *versionNumber = "1.00";

// One request to the main application: build, send, then read the reply.
class TPXEvent
{
public:
    virtual ~TPXEvent() = default;
    // Writes requestText (replacing an earlier one) and returns it.
    virtual std::string build() = 0;
    // Carries the request to the application and reads its reply. Throws Korvel::Exception
    // when the reply names fonts in a way no application writes; no record changes then.
    void send();
    // The root of the parsed reply, or null when there is none or it is not one of a recent
    // enough application.
    virtual Korvel::XmlNodePtr parseResult();
    // The lines naming the requesting host.
    static std::string getApplicationInfo();

    std::string requestText;
    std::string replyText;
    std::string replyProtocolVersion;
    bool hasValidReply = false;
    // The application runs but did not answer (stopped or hung): the host went on without it.
    bool applicationNotAnswering = false;
};

class TPXFontBasedEvent : public TPXEvent
{
public:
    TPXFontList fontList;
};

// Which of these fonts does the library have (and activate them, as the user set).
class TPXFontRequestEvent : public TPXFontBasedEvent
{
public:
    std::string build() override;
    // Reads the reply in one pass; what that reader leaves aside goes through the tree.
    Korvel::XmlNodePtr parseResult() override;
    // The same reading through libxml2's tree, for any reply.
    Korvel::XmlNodePtr parseResultThroughTree();
    bool showWindow = false;
    // False for a dialog's refresh after a change notice: the application answers with the
    // fonts' states and activates nothing (what the user just deactivated stays off). Only
    // the request for a document being opened activates.
    bool activate = true;

private:
    void answerRecords(std::vector<TpxProtocol::Font> &&replyFonts);
};

// Show these fonts in the application.
class TPXFontInfoEvent : public TPXFontBasedEvent
{
public:
    std::string build() override;
    Korvel::XmlNodePtr parseResult() override;
};

// Activate these library fonts; the answer comes as change notices.
class TPXFontActivateEvent : public TPXFontBasedEvent
{
public:
    std::string build() override;
    Korvel::XmlNodePtr parseResult() override;
};

// Look these fonts up in the font store.
class TPXFontBuyEvent : public TPXFontBasedEvent
{
public:
    std::string build() override;
    Korvel::XmlNodePtr parseResult() override;
};

// Whether the text starts with a decimal integer above 0 (blanks before it skipped).
bool beginsWithPositiveInteger(const std::string &text);

} // namespace TPX
