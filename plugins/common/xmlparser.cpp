/*
 * Wraps libxml2 trees in reference-counted nodes and checks elements against schemas. LibXmlParser
 * loads or creates a document and hands out the wrapper of its root; from there each wrapper makes
 * those of its first child and next sibling on demand and caches them. Wrappers hold the document
 * and the parser, while the links to a parent and from the parser to the root are weak, so no
 * cycle keeps a tree alive. DeferredRoot puts off the parsing until a node method needs the tree,
 * and LibXmlSchemaValidator reaches through either kind to the libxml2 node.
 */
#include "xmlparser.h"

#include "korvel.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <climits>
#include <cstdarg>
#include <cstdio>

namespace Korvel {

namespace {

// A document, freed when neither its parser nor any node refers to it any more.
using Document = std::shared_ptr<xmlDoc>;

// Takes over `doc`: from here on the last shared reference frees it with xmlFreeDoc, and the
// caller must not.
Document adopt(xmlDocPtr doc)
{
    return Document(doc, [](xmlDocPtr d) { xmlFreeDoc(d); });
}

std::string text(const xmlChar *value) { return value ? reinterpret_cast<const char *>(value) : ""; }
// The result points into `value` and is good only as long as that string lives unchanged.
const xmlChar *xml(const std::string &value) { return reinterpret_cast<const xmlChar *>(value.c_str()); }

class LibXmlParser;

// One libxml2 node. A wrapper owns the cached wrapper of its first child, and each sibling owns
// the next, so holding a node also holds the cached siblings after it, but neither its parent nor
// the siblings before it.
class LibXmlNode final : public IXmlNode, public std::enable_shared_from_this<LibXmlNode>
{
public:
    // m_hasParent is worked out from the member m_parent, as the parameter has been moved from by
    // then; this needs m_parent to be declared before m_hasParent. The flag stays true after the
    // parent's wrapper is gone.
    LibXmlNode(xmlNodePtr node, std::weak_ptr<const LibXmlNode> parent,
               std::shared_ptr<const LibXmlParser> parser, Document document)
        : m_parser(std::move(parser)), m_document(std::move(document)), m_parent(std::move(parent)),
          m_hasParent(!m_parent.expired()), m_node(node)
    {
    }

    // A run of siblings is let go one at a time: released by recursion, the thousands of
    // elements of a large or hostile reply would run the host's stack out.
    ~LibXmlNode() override
    {
        // With siblings A, B, C and only A being destroyed, `next` is B; C is moved out of B
        // first, so B dies with an empty link and does not recurse. The loop ends at a sibling
        // that someone else holds, which merely loses one reference.
        std::shared_ptr<LibXmlNode> next = std::move(m_nextNode);
        while (next && next.use_count() == 1) {
            std::shared_ptr<LibXmlNode> after = std::move(next->m_nextNode);
            next = std::move(after);
        }
    }

    xmlNodePtr node() const { return m_node; }

    bool hasParent() const override { return m_hasParent; }
    bool hasChildren() const override { return m_node->children != nullptr; }
    bool hasNextNode() const override { return m_node->next != nullptr; }
    bool isText() const override { return m_node->type == XML_TEXT_NODE; }
    bool isComment() const override { return m_node->type == XML_COMMENT_NODE; }
    // Null also when nothing holds the parent any more (the link carries no count).
    IXmlNode *getParent() const override
    {
        // The lock ends with this statement, so the pointer is usable only while someone else
        // holds the parent.
        return const_cast<LibXmlNode *>(m_parent.lock().get());
    }

    XmlNodePtr getFirstChild() const override
    {
        if (!m_node->children)
            return nullptr;
        // The cached wrapper is reused only while it wraps the current first child, since editing
        // the tree can put another node there. weak_from_this gives the child its parent link,
        // which requires this node to be held by a shared_ptr.
        if (!m_firstChild || m_firstChild->m_node != m_node->children)
            m_firstChild = std::make_shared<LibXmlNode>(m_node->children, weak_from_this(), m_parser, m_document);
        return m_firstChild;
    }

    XmlNodePtr getNextNode() const override
    {
        if (!m_node->next)
            return nullptr;
        // A sibling has the same parent, so the link is passed on as it is. The cache follows the
        // same rule as in getFirstChild.
        if (!m_nextNode || m_nextNode->m_node != m_node->next)
            m_nextNode = std::make_shared<LibXmlNode>(m_node->next, m_parent, m_parser, m_document);
        return m_nextNode;
    }

    std::string getName() const override
    {
        if (m_node->type == XML_TEXT_NODE)
            return "text";
        return text(m_node->name);
    }

    std::string getAttribute(const std::string &name, const std::string &defaultValue) const override
    {
        // Presence decides, not the value: with n="" the result for "n" is an empty string, and
        // only a missing attribute gives the default. Nodes that are no elements have no
        // attributes and give the default too.
        if (m_node->type != XML_ELEMENT_NODE || !xmlHasProp(m_node, xml(name)))
            return defaultValue;
        xmlChar *value = xmlGetProp(m_node, xml(name));
        std::string result = text(value);
        xmlFree(value);
        return result;
    }

    std::string getContent() const override
    {
        xmlChar *value = xmlNodeGetContent(m_node);
        std::string result = text(value);
        xmlFree(value);
        return result;
    }

    void setAttribute(const std::string &name, const std::string &value) override
    {
        // Does nothing on a node that is no element; an existing attribute of that name gets the
        // new value.
        if (m_node->type == XML_ELEMENT_NODE)
            xmlSetProp(m_node, xml(name), xml(value));
    }

    XmlNodePtr addChild(const std::string &name) override
    {
        // The wrapper returned below is not put into the caches, so a later walk through
        // getFirstChild and getNextNode reaches the same libxml2 node through another wrapper.
        xmlNodePtr child = xmlNewChild(m_node, m_node->ns, xml(name), nullptr);
        if (!child)
            throw Exception("LibXml: Could not add element " + name, "xmlparser.cpp", __LINE__);
        return std::make_shared<LibXmlNode>(child, weak_from_this(), m_parser, m_document);
    }

    void setContent(const std::string &value) override
    {
        // The length is an int, so a value longer than INT_MAX bytes is cut there.
        xmlNodeAddContentLen(m_node, xml(value), int(std::min<size_t>(value.size(), INT_MAX)));
    }

    void setContentCDATA(const std::string &value) override
    {
        // xmlNodeSetContent reads entity references in its input, so the text is escaped first: "a
        // & b" goes in as "a &amp; b" and is stored as "a & b". The result is plain text, not a
        // CDATA section. Old child nodes of an element are freed, so wrappers of them must not be
        // used afterwards.
        xmlChar *encoded = xmlEncodeSpecialChars(m_node->doc, xml(value));
        xmlNodeSetContent(m_node, encoded);
        xmlFree(encoded);
    }

private:
    std::shared_ptr<const LibXmlParser> m_parser;
    // Held beside the parser, because the parser drops its own reference when it loads or creates
    // another document.
    Document m_document;
    std::weak_ptr<const LibXmlNode> m_parent;
    bool m_hasParent;
    xmlNodePtr m_node;
    // Filled in by const getters without a lock, so threads that share a tree must synchronise
    // even when they only read.
    mutable std::shared_ptr<LibXmlNode> m_firstChild;
    mutable std::shared_ptr<LibXmlNode> m_nextNode;
};

// Must be owned by a shared_ptr, because getRootNode hands shared_from_this to the root wrapper.
class LibXmlParser final : public IXmlParser, public std::enable_shared_from_this<LibXmlParser>
{
public:
    void parse(const std::string &path) override
    {
        // The old document goes before the new one is read, so a failure leaves none. The error is
        // reset so that load() reports one from this parse.
        cleanup();
        xmlResetLastError();
        load(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    }

    void parseString(const std::string &value) override
    {
        cleanup();
        if (value.size() > size_t(INT_MAX))
            throw Exception("LibXml: Document not parsed successfully: too large", "xmlparser.cpp", __LINE__);
        xmlResetLastError();
        // No encoding is forced here, so libxml2 goes by the byte order mark or the XML
        // declaration and otherwise takes the text as UTF-8.
        load(xmlReadMemory(value.data(), int(value.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    }

    XmlNodePtr getRootNode() const override
    {
        if (!m_document)
            return nullptr;
        // As long as someone holds the root, the same wrapper is returned; otherwise a new one is
        // made. The link is weak because the root wrapper holds this parser, and two strong links
        // would keep both alive for good.
        if (XmlNodePtr root = m_root.lock())
            return root;
        xmlNodePtr element = xmlDocGetRootElement(m_document.get());
        if (!element)
            return nullptr;
        auto root = std::make_shared<LibXmlNode>(element, std::weak_ptr<const LibXmlNode>(), shared_from_this(), m_document);
        m_root = root;
        return root;
    }

    void write(const std::string &path) const override
    {
        if (m_document && xmlDocGetRootElement(m_document.get()))
            xmlSaveFormatFileEnc(path.c_str(), m_document.get(), "UTF-8", 1);
    }

    void writeString(std::string &out) const override
    {
        if (!m_document || !xmlDocGetRootElement(m_document.get()))
            return;
        xmlChar *buffer = nullptr;
        int size = 0;
        // libxml2 allocates the buffer, which is copied and freed below. If it stays null, `out`
        // keeps its old value.
        xmlDocDumpFormatMemoryEnc(m_document.get(), &buffer, &size, "UTF-8", 0);
        if (buffer) {
            out.assign(reinterpret_cast<const char *>(buffer), size_t(std::max(size, 0)));
            xmlFree(buffer);
        }
    }

    XmlNodePtr createRootNode(const std::string &name, const std::string &uri) override
    {
        cleanup();
        xmlDocPtr doc = xmlNewDoc(xml("1.0"));
        xmlNodePtr root = xmlNewDocNode(doc, nullptr, xml(name), nullptr);
        // A null prefix makes `uri` the default namespace. addChild hands an element's namespace
        // on, so elements built below this root share it.
        if (!uri.empty())
            xmlSetNs(root, xmlNewNs(root, xml(uri), nullptr));
        xmlDocSetRootElement(doc, root);
        m_document = adopt(doc);
        return getRootNode();
    }

    void cleanup()
    {
        // m_root is dropped as well, or getRootNode could return the old document's root while
        // someone still holds it. Nodes in use keep the old tree through their own reference.
        m_root.reset();
        m_document.reset();
    }

private:
    // Takes ownership of `doc` on every path: it is freed when it has no root element and adopted
    // otherwise.
    void load(xmlDocPtr doc)
    {
        if (!doc) {
            const xmlError *error = xmlGetLastError();
            throw Exception(std::string("LibXml: Document not parsed successfully: ")
                                + (error && error->message ? error->message : "unknown error message"), "xmlparser.cpp", __LINE__);
        }
        if (!xmlDocGetRootElement(doc)) {
            xmlFreeDoc(doc);
            throw Exception("LibXml: Document empty.", "xmlparser.cpp", __LINE__);
        }
        m_document = adopt(doc);
    }

    Document m_document;
    mutable std::weak_ptr<IXmlNode> m_root;
};

// Stands in for a root element whose text is not parsed yet. What holds for any root element, such
// as having no parent and being no text, is answered without parsing; the other methods go through
// root(). A child's getParent gives the inner node, not this object.
class DeferredRoot final : public IXmlNode
{
public:
    explicit DeferredRoot(std::string text) : m_text(std::move(text)) {}

    bool hasParent() const override { return false; }
    bool hasChildren() const override { return root().hasChildren(); }
    bool hasNextNode() const override { return root().hasNextNode(); }
    bool isText() const override { return false; }
    bool isComment() const override { return false; }
    IXmlNode *getParent() const override { return nullptr; }
    XmlNodePtr getFirstChild() const override { return root().getFirstChild(); }
    XmlNodePtr getNextNode() const override { return root().getNextNode(); }
    std::string getName() const override { return root().getName(); }
    std::string getAttribute(const std::string &name, const std::string &defaultValue) const override
    {
        return root().getAttribute(name, defaultValue);
    }
    std::string getContent() const override { return root().getContent(); }
    void setAttribute(const std::string &name, const std::string &value) override
    {
        root().setAttribute(name, value);
    }
    XmlNodePtr addChild(const std::string &name) override { return root().addChild(name); }
    void setContent(const std::string &value) override { root().setContent(value); }
    void setContentCDATA(const std::string &value) override { root().setContentCDATA(value); }

    IXmlNode &root() const
    {
        if (!m_root) {
            // The local parser may go out of scope, since the root node holds it. The text is
            // given up only after success: if parseString throws, it is still there and the next
            // use tries, and throws, again.
            const auto parser = std::make_shared<LibXmlParser>();
            parser->parseString(m_text);
            m_root = parser->getRootNode();
            m_text = std::string();
        }
        return *m_root;
    }

private:
    mutable std::string m_text;
    mutable XmlNodePtr m_root;
};

class LibXmlSchemaValidator final : public IXmlValidator
{
public:
    ~LibXmlSchemaValidator() override { freeSchema(); }

    void parseSpecification(const std::string &path) override
    {
        // The old schema goes first, so after a failure none is loaded and doValidate throws
        // instead of checking against the previous one.
        freeSchema();
        xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc)
            throw Exception("LibXml: Schema Document " + path + " not parsed successfully.", "xmlparser.cpp", __LINE__);
        xmlSchemaParserCtxtPtr context = xmlSchemaNewDocParserCtxt(doc);
        if (!context) {
            xmlFreeDoc(doc);
            throw Exception("LibXml: Schema Document " + path + " schema parser context unsuccessful.", "xmlparser.cpp", __LINE__);
        }
        // Both handlers are set to do nothing, which keeps libxml2 from printing schema errors
        // itself; a failure shows only as a null schema.
        xmlSchemaSetParserErrors(context, ignore, ignore, nullptr);
        m_schema = xmlSchemaParse(context);
        xmlSchemaFreeParserCtxt(context);
        xmlFreeDoc(doc);
        if (!m_schema)
            throw Exception("LibXml: Schema Document " + path + " schema parsing unsuccessful.", "xmlparser.cpp", __LINE__);
    }

    void parseSpecificationString(const std::string &value) override
    {
        freeSchema();
        // Read as a document first, so that its errors stay out of the host's output.
        xmlDocPtr doc = value.size() > size_t(INT_MAX)
                            ? nullptr
                            : xmlReadMemory(value.data(), int(value.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc)
            throw Exception("LibXml: Memory schema parsing unsuccessful.", "xmlparser.cpp", __LINE__);
        xmlSchemaParserCtxtPtr context = xmlSchemaNewDocParserCtxt(doc);
        if (!context) {
            xmlFreeDoc(doc);
            throw Exception("LibXml: Memory schema parser context unsuccessful.", "xmlparser.cpp", __LINE__);
        }
        xmlSchemaSetParserErrors(context, ignore, ignore, nullptr);
        m_schema = xmlSchemaParse(context);
        xmlSchemaFreeParserCtxt(context);
        xmlFreeDoc(doc);
        if (!m_schema)
            throw Exception("LibXml: Memory schema parsing unsuccessful.", "xmlparser.cpp", __LINE__);
    }

protected:
    bool doValidate(const XmlNodePtr &node) override
    {
        // This copy keeps the node alive for the whole validation, whatever happens to the
        // caller's pointer.
        const XmlNodePtr held = node;
        const IXmlNode *element = held.get();
        // A deferred root is parsed at this point if it has not been used before, so a parse error
        // can come out of the validation.
        if (const auto *deferred = dynamic_cast<const DeferredRoot *>(element))
            element = &deferred->root();
        // A null node also ends up here as null and throws the same exception as a foreign node
        // type.
        const auto *ours = dynamic_cast<const LibXmlNode *>(element);
        if (!ours)
            throw Exception("LibXmlSchemaValidator can only validate LibXmlNodes", "xmlparser.cpp", __LINE__);
        if (!m_schema)
            throw Exception("LibXml: No Schema loaded for validation", "xmlparser.cpp", __LINE__);
        xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(m_schema);
        if (!context)
            throw Exception("LibXml: Could not create validation context", "xmlparser.cpp", __LINE__);
        // `this` comes back to report() as its context, which is how messages reach this
        // validator's lists.
        xmlSchemaSetValidErrors(context, report<&LibXmlSchemaValidator::addError>,
                                report<&LibXmlSchemaValidator::addWarning>, this);
        // Zero means valid, a positive number is the code of a validation error and -1 an internal
        // failure, which throws rather than counting as invalid.
        const int result = xmlSchemaValidateOneElement(context, ours->node());
        xmlSchemaFreeValidCtxt(context);
        if (result == -1)
            throw Exception("LibXml: Could not create validation context", "xmlparser.cpp", __LINE__);
        return result == 0;
    }

private:
    static void ignore(void *, const char *, ...) {}

    static std::string format(const char *message, va_list arguments)
    {
        char buffer[500];
        // vsnprintf cuts longer messages to 499 characters and always adds the terminating zero.
        std::vsnprintf(buffer, sizeof buffer, message, arguments);
        return buffer;
    }

    // libxml's report callbacks: the formatted message goes to the errors or the warnings.
    template <void (IXmlValidator::*add)(const std::string &)>
    static void report(void *context, const char *message, ...)
    {
        if (!context)
            return;
        va_list arguments;
        va_start(arguments, message);
        const std::string text = format(message, arguments);
        va_end(arguments);
        (static_cast<LibXmlSchemaValidator *>(context)->*add)(text);
    }

    void freeSchema()
    {
        if (m_schema)
            xmlSchemaFree(m_schema);
        // Reset so that neither a second call nor the destructor frees the schema twice, and
        // doValidate can see that none is loaded.
        m_schema = nullptr;
    }

    xmlSchemaPtr m_schema = nullptr;
};

} // namespace

XmlNodePtr IXmlNode::getFirstTagChild() const
{
    XmlNodePtr node = getFirstChild();
    // In "<a> <!--c--><b/></a>" the blank and the comment are passed over and b is returned. Other
    // kinds, such as CDATA sections and processing instructions, are not skipped.
    while (node && (node->isText() || node->isComment()))
        node = node->getNextNode();
    return node;
}

XmlNodePtr IXmlNode::getNextTagNode() const
{
    XmlNodePtr node = getNextNode();
    while (node && (node->isText() || node->isComment()))
        node = node->getNextNode();
    return node;
}

XmlNodePtr IXmlNode::getFirstChild(const std::string &name) const
{
    // Goes by name alone, so "text" finds text nodes as well as an element of that name. Null when
    // nothing matches.
    for (XmlNodePtr node = getFirstChild(); node; node = node->getNextNode())
        if (node->getName() == name)
            return node;
    return nullptr;
}

std::vector<XmlNodePtr> IXmlNode::getChildren() const
{
    std::vector<XmlNodePtr> nodes;
    for (XmlNodePtr node = getFirstChild(); node; node = node->getNextNode())
        nodes.push_back(node);
    return nodes;
}

std::vector<XmlNodePtr> IXmlNode::getChildren(const std::string &name) const
{
    std::vector<XmlNodePtr> nodes;
    for (XmlNodePtr node = getFirstChild(); node; node = node->getNextNode())
        if (node->getName() == name)
            nodes.push_back(node);
    return nodes;
}

std::shared_ptr<IXmlParser> IXmlParser::getInstance(const std::string &name)
{
    if (name != "LibXmlParser")
        return nullptr;
    return std::make_shared<LibXmlParser>();
}

XmlNodePtr deferredRoot(std::string text)
{
    // The text is not checked here; an error in it appears at the first use that needs the tree.
    return std::make_shared<DeferredRoot>(std::move(text));
}

bool IXmlValidator::validate(const XmlNodePtr &node)
{
    // Cleared before the check, so a call that throws does not leave messages of an earlier
    // validation behind.
    clearMessages();
    return doValidate(node);
}

void IXmlValidator::clearMessages()
{
    m_errors.clear();
    m_warnings.clear();
}

std::shared_ptr<IXmlValidator> IXmlValidator::getInstance(const std::string &name)
{
    if (name != "LibXmlSchemaValidator")
        return nullptr;
    return std::make_shared<LibXmlSchemaValidator>();
}

} // namespace Korvel
