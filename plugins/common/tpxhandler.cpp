#include "tpxhandler.h"

#include "korvel.h"

#include <iostream>
#include <stdexcept>

namespace TpxProtocol {

class HandlerInternal
{
public:
    std::shared_ptr<Korvel::IXmlValidator> validator;

    static std::shared_ptr<FontReply> parseFontReply(const Korvel::XmlNodePtr &node)
    {
        bool showWindow = false;
        FontList fonts;
        Korvel::XmlNodePtr child = node->getFirstTagChild();
        for (int i = 0; i < 2 && child; ++i, child = child->getNextTagNode()) {
            if (child->getName() == "showWindow")
                showWindow = HandlerHelpers::parseBoolean(child->getContent());
            else if (child->getName() == "fonts")
                fonts = fontsOf(child);
        }
        return std::make_shared<FontReply>(showWindow, fonts);
    }
    static std::shared_ptr<ShowReply> parseShowReply(const Korvel::XmlNodePtr &node)
    {
        return std::make_shared<ShowReply>(fontsOf(node->getFirstTagChild()));
    }
    static std::shared_ptr<BuyReply> parseBuyReply(const Korvel::XmlNodePtr &node)
    {
        Font font;
        if (const Korvel::XmlNodePtr handled = node->getFirstTagChild())
            font.handled = HandlerHelpers::parseBoolean(handled->getContent());
        return std::make_shared<BuyReply>(font);
    }
    static std::shared_ptr<ActivationReply> parseActivationReply(const Korvel::XmlNodePtr &node)
    {
        return std::make_shared<ActivationReply>(fontsOf(node->getFirstTagChild()));
    }

private:
    static FontList fontsOf(const Korvel::XmlNodePtr &holder)
    {
        FontList fonts;
        if (holder)
            for (Korvel::XmlNodePtr font = holder->getFirstTagChild(); font; font = font->getNextTagNode())
                fonts.push_back(HandlerHelpers::parseFont(font));
        return fonts;
    }
};

namespace {

struct Document
{
    std::shared_ptr<Korvel::IXmlParser> parser = Korvel::IXmlParser::getInstance("LibXmlParser");
    Korvel::XmlNodePtr root = parser->createRootNode("cmd", kNamespace);

    std::string text() const
    {
        std::string out;
        parser->writeString(out);
        return out;
    }
};

void element(const Korvel::XmlNodePtr &parent, const char *name, const std::string &content)
{
    parent->addChild(name)->setContent(content);
}

Korvel::XmlNodePtr fontElement(const Korvel::XmlNodePtr &parent, const Font &font)
{
    const Korvel::XmlNodePtr node = parent->addChild("font");
    node->setAttribute("syncID", font.syncID);
    return node;
}

} // namespace

Handler::Handler(const std::string &schema) : m_internal(std::make_unique<HandlerInternal>())
{
    m_internal->validator = Korvel::IXmlValidator::getInstance("LibXmlSchemaValidator");
    m_internal->validator->parseSpecificationString(schema);
}

Handler::~Handler() = default;

std::string Handler::createFontRequest(const FontRequest &request) const
{
    Document document;
    const Korvel::XmlNodePtr command = document.root->addChild("fontRequest");
    element(command, "mustMatchFontType", request.mustMatchFontType ? "true" : "false");
    if (!request.targetApp.empty())
        element(command, "targetApp", request.targetApp);
    if (!request.targetClass.empty())
        element(command, "targetClass", request.targetClass);
    const Korvel::XmlNodePtr fonts = command->addChild("fonts");
    for (const Font &font : request.fontList()) {
        const Korvel::XmlNodePtr node = fontElement(fonts, font);
        element(node, "psName", font.psName);
        element(node, "type", Font::typeToString(font.type));
        element(node, "familyName", font.familyName);
        element(node, "styleName", font.styleName);
    }
    return document.text();
}

std::string Handler::createShowRequest(const ShowRequest &request) const
{
    Document document;
    const Korvel::XmlNodePtr command = document.root->addChild("showRequest");
    element(command, "mustMatchFontType", request.mustMatchFontType ? "true" : "false");
    const Korvel::XmlNodePtr fonts = command->addChild("fonts");
    for (const Font &font : request.fontList()) {
        const Korvel::XmlNodePtr node = fontElement(fonts, font);
        element(node, "containerID", font.containerID);
        element(node, "psName", font.psName);
        element(node, "type", Font::typeToString(font.type));
    }
    return document.text();
}

std::string Handler::createBuyRequest(const BuyRequest &request) const
{
    Document document;
    const Korvel::XmlNodePtr command = document.root->addChild("buyRequest");
    element(fontElement(command, request.font()), "psName", request.font().psName);
    return document.text();
}

std::string Handler::createActivationRequest(const ActivationRequest &request) const
{
    Document document;
    const Korvel::XmlNodePtr fonts = document.root->addChild("activationRequest")->addChild("fonts");
    for (const Font &font : request.fontList()) {
        const Korvel::XmlNodePtr node = fontElement(fonts, font);
        element(node, "containerID", font.containerID);
        element(node, "psName", font.psName);
    }
    return document.text();
}

ReplyContainer Handler::parseReply(const std::string &text) const
{
    const std::shared_ptr<Korvel::IXmlParser> parser = Korvel::IXmlParser::getInstance("LibXmlParser");
    parser->parseString(text);
    const Korvel::XmlNodePtr root = parser->getRootNode();
    if (!root)
        throw std::runtime_error("did not find root node in XML!");
    if (!m_internal->validator->validate(root)) {
        for (const std::string &error : m_internal->validator->getErrors())
            std::cerr << "Error from XSD validation:" << error << "\n";
        for (const std::string &warning : m_internal->validator->getWarnings())
            std::cerr << "Warning from XSD validation:" << warning << "\n";
        throw std::runtime_error("could not validate XML, TODO: logging");
    }
    ReplyContainer container;
    const Korvel::XmlNodePtr reply = root->getFirstTagChild();
    const std::string name = reply ? reply->getName() : std::string();
    if (name == "fontRequestReply") {
        container.kind = ReplyContainer::Font;
        container.fontReply = HandlerInternal::parseFontReply(reply);
    } else if (name == "showRequestReply") {
        container.kind = ReplyContainer::Show;
        container.showReply = HandlerInternal::parseShowReply(reply);
    } else if (name == "buyRequestReply") {
        container.kind = ReplyContainer::Buy;
        container.buyReply = HandlerInternal::parseBuyReply(reply);
    } else if (name == "activationRequestReply") {
        container.kind = ReplyContainer::Activation;
        container.activationReply = HandlerInternal::parseActivationReply(reply);
    } else {
        throw Korvel::Exception("could not parse root node '" + name + "'", "TpxProtocol");
    }
    return container;
}

} // namespace TpxProtocol
