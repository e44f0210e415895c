/*
 * Parses a whole XML text into a libxml2 tree and hands out light views of its nodes.
 * XmlDocument::parse builds the tree and the document owns it until its destructor frees it;
 * root() gives the first view, from which the child lookups walk down. A view is a bare pointer
 * without a count, so the pointer returned by parse must be held while views are in use. An empty
 * view answers with false, an empty string or no children, so lookups can be chained without
 * checks.
 */
#include "xmldocument.h"

#include "korvel.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

namespace Korvel {

namespace {

xmlNodePtr raw(void *node) { return static_cast<xmlNodePtr>(node); }

} // namespace

bool XmlNode::isElement() const { return m_node && raw(m_node)->type == XML_ELEMENT_NODE; }

std::string XmlNode::name() const
{
    if (!m_node)
        return {};
    // A CDATA section gets the same name as plain text, so callers need not tell the two apart.
    if (raw(m_node)->type == XML_TEXT_NODE || raw(m_node)->type == XML_CDATA_SECTION_NODE)
        return "text";
    return raw(m_node)->name ? reinterpret_cast<const char *>(raw(m_node)->name) : "";
}

std::string XmlNode::content() const
{
    if (!m_node)
        return {};
    // libxml2 returns a copy that the caller owns, hence the xmlFree once it is in a std::string.
    xmlChar *text = xmlNodeGetContent(raw(m_node));
    std::string result = text ? reinterpret_cast<const char *>(text) : "";
    xmlFree(text);
    return result;
}

std::vector<XmlNode> XmlNode::children() const
{
    std::vector<XmlNode> result;
    if (m_node)
        for (xmlNodePtr child = raw(m_node)->children; child; child = child->next)
            result.emplace_back(child);
    return result;
}

std::vector<XmlNode> XmlNode::childElements() const
{
    std::vector<XmlNode> result;
    for (const XmlNode &child : children())
        if (child.isElement())
            result.push_back(child);
    return result;
}

XmlNode XmlNode::firstChildElement(const std::string &name) const
{
    for (const XmlNode &child : children())
        if (child.isElement() && child.name() == name)
            return child;
    return {};
}

std::shared_ptr<XmlDocument> XmlDocument::parse(const std::string &text)
{
    // xmlReadMemory takes its length as an int, so a larger size would not survive the cast below.
    if (text.size() > size_t(INT_MAX))
        throw Exception("LibXmlParser", "LibXml: document too large");
    xmlResetLastError();
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError *error = xmlGetLastError();
        std::string message = error && error->message ? error->message : "not well-formed";
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        throw Exception("LibXmlParser", "LibXml: " + message);
    }
    std::shared_ptr<XmlDocument> result(new XmlDocument);
    result->m_doc = doc;
    return result;
}

XmlDocument::~XmlDocument()
{
    if (m_doc)
        xmlFreeDoc(static_cast<xmlDocPtr>(m_doc));
}

XmlNode XmlDocument::root() const
{
    return XmlNode(m_doc ? xmlDocGetRootElement(static_cast<xmlDocPtr>(m_doc)) : nullptr);
}

} // namespace Korvel
