#pragma once

#include <memory>
#include <string>
#include <vector>

// The plug-ins' XML tree over libxml2: a parser loads, creates and writes a document, nodes
// walk, read and build it. All texts are UTF-8 as libxml2 holds them. A node keeps its
// document alive, also after its parser loaded another one.
namespace Korvel {

class IXmlNode;
using XmlNodePtr = std::shared_ptr<IXmlNode>;

class IXmlNode
{
public:
    virtual ~IXmlNode() = default;
    virtual bool hasParent() const = 0;
    virtual bool hasChildren() const = 0;
    virtual bool hasNextNode() const = 0;
    virtual bool isText() const = 0;
    virtual bool isComment() const = 0;
    virtual IXmlNode *getParent() const = 0;
    // Children and siblings of any kind; the same object on each request.
    virtual XmlNodePtr getFirstChild() const = 0;
    // Skipping text nodes and comments.
    XmlNodePtr getFirstTagChild() const;
    virtual XmlNodePtr getNextNode() const = 0;
    XmlNodePtr getNextTagNode() const;
    // The local name; text nodes are named "text".
    virtual std::string getName() const = 0;
    virtual std::string getAttribute(const std::string &name, const std::string &defaultValue) const = 0;
    // All text of the subtree.
    virtual std::string getContent() const = 0;
    virtual void setAttribute(const std::string &name, const std::string &value) = 0;
    // A new last child element in this element's namespace.
    virtual XmlNodePtr addChild(const std::string &name) = 0;
    // Appends the text literally.
    virtual void setContent(const std::string &text) = 0;
    // Replaces the whole content by the text, literally.
    virtual void setContentCDATA(const std::string &text) = 0;
    XmlNodePtr getFirstChild(const std::string &name) const;
    std::vector<XmlNodePtr> getChildren() const;
    std::vector<XmlNodePtr> getChildren(const std::string &name) const;
};

class IXmlParser
{
public:
    virtual ~IXmlParser() = default;
    // "LibXmlParser": a parser without document; any other name: null.
    static std::shared_ptr<IXmlParser> getInstance(const std::string &name);

    // Both throw Korvel::Exception "LibXml: ..." and leave no document when the input is
    // not a well-formed document. Neither the network nor external entities are read.
    virtual void parse(const std::string &path) = 0;
    virtual void parseString(const std::string &text) = 0;
    virtual XmlNodePtr getRootNode() const = 0;
    // Indented UTF-8; a failing save is not reported.
    virtual void write(const std::string &path) const = 0;
    // UTF-8 with the XML declaration; `out` stays as it is without a document.
    virtual void writeString(std::string &out) const = 0;
    virtual XmlNodePtr createRootNode(const std::string &name, const std::string &uri) = 0;
};

// The root element of `text`, which is parsed by a "LibXmlParser" only when the node is first
// used: for callers that have read what they need from a well-formed text by other means and
// hand the tree on to whoever wants to walk it. A use throws as parseString would when the
// text is no document after all.
XmlNodePtr deferredRoot(std::string text);

// Checks an element against an XML schema and collects libxml2's messages.
class IXmlValidator
{
public:
    virtual ~IXmlValidator() = default;
    // "LibXmlSchemaValidator": a validator without schema; any other name: null.
    static std::shared_ptr<IXmlValidator> getInstance(const std::string &name);

    virtual void parseSpecification(const std::string &path) = 0;
    virtual void parseSpecificationString(const std::string &text) = 0;
    // True when the element and its subtree satisfy the schema; the messages of this
    // validation only are kept.
    bool validate(const XmlNodePtr &node);
    void clearMessages();
    const std::vector<std::string> &getErrors() const { return m_errors; }
    const std::vector<std::string> &getWarnings() const { return m_warnings; }
    virtual void addError(const std::string &message) { m_errors.push_back(message); }
    virtual void addWarning(const std::string &message) { m_warnings.push_back(message); }

protected:
    virtual bool doValidate(const XmlNodePtr &node) = 0;

private:
    std::vector<std::string> m_errors;
    std::vector<std::string> m_warnings;
};

} // namespace Korvel
