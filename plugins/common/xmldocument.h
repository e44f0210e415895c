#pragma once

#include <memory>
#include <string>
#include <vector>

// A parsed XML text (libxml2 beneath) and views of its nodes; the views live as long as
// their document.
namespace Korvel {

class XmlNode
{
public:
    XmlNode() = default;
    explicit XmlNode(void *node) : m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool isElement() const;
    // The element's name; text nodes are named "text".
    std::string name() const;
    // Text of the node and everything below it, entities resolved.
    std::string content() const;
    std::vector<XmlNode> children() const;
    std::vector<XmlNode> childElements() const;
    XmlNode firstChildElement(const std::string &name) const;

private:
    void *m_node = nullptr;
};

class XmlDocument
{
public:
    // Throws Korvel::Exception "LibXml: ..." when the text is not well-formed. Neither
    // external entities nor the network are read.
    static std::shared_ptr<XmlDocument> parse(const std::string &text);
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    XmlNode root() const;

private:
    XmlDocument() = default;
    void *m_doc = nullptr;
};

} // namespace Korvel
