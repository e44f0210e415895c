// The XML layer and the schema validator of the plug-in core; libxml2's own command-line
// checker is the oracle for validity.
#include "korvel.h"
#include "testenv.h"
#include "xmlparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace xml_test {

using namespace Korvel;

namespace {

// Hands back the parser rather than its root, so that a caller decides how long the parser lives.
// In the chained calls further down it is a temporary that is gone at the end of the statement.
// The text has to be well-formed, since parseString() throws otherwise.
std::shared_ptr<IXmlParser> parsed(const std::string &text)
{
    auto parser = IXmlParser::getInstance("LibXmlParser");
    parser->parseString(text);
    return parser;
}

// Turns a thrown Exception into its message, so that a test can compare the exact wording. An
// action that returns normally yields "no exception", which equals none of the expected messages
// and so shows up in the failure output. Exceptions of other types pass through.
std::string exceptionMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.message();
    }
    return "no exception";
}

} // namespace

TEST(CoreXmlLayer, WalksRepliesAsTheRequestsReadThem)
{
    auto parser = parsed("<cmd>fontRequestReply<protocolVersion>4.10</protocolVersion>\n\t<!-- x -->"
                         "<font a=\"1\"/>tail</cmd>");
    const XmlNodePtr root = parser->getRootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "cmd");
    EXPECT_FALSE(root->hasParent());
    // The content of an element is the text of its whole subtree in document order:
    // "fontRequestReply", "4.10" from the nested element, the white space, then "tail". The
    // comment's own text does not take part.
    EXPECT_EQ(root->getContent(), "fontRequestReply4.10\n\ttail");
    const XmlNodePtr first = root->getFirstChild();
    EXPECT_TRUE(first->isText());
    EXPECT_EQ(first->getName(), "text");
    EXPECT_EQ(first->getContent(), "fontRequestReply");
    // Text nodes answer to the name "text", so a search by name finds them as it would an element.
    EXPECT_EQ(root->getFirstChild("text"), first);
    EXPECT_EQ(root->getFirstChild(), first); // the same object each time
    // The root begins with a text node, which getFirstTagChild() passes over to reach the first
    // element.
    const XmlNodePtr version = root->getFirstTagChild();
    EXPECT_EQ(version->getName(), "protocolVersion");
    EXPECT_EQ(version->getParent(), root.get());
    // White space and the comment are skipped between tags.
    const XmlNodePtr font = version->getNextTagNode();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getName(), "font");
    EXPECT_EQ(font->getAttribute("a", "none"), "1");
    EXPECT_EQ(font->getAttribute("b", "none"), "none");
    // Only the text "tail" follows the font element, and text is no tag, so the walk ends with
    // null.
    EXPECT_FALSE(font->getNextTagNode());
    // The six are the leading text, protocolVersion, the white space, the comment, font and
    // "tail". Three of them are text nodes: the white space counts here although the tag walk
    // skips it.
    EXPECT_EQ(root->getChildren().size(), 6u);
    EXPECT_EQ(root->getChildren("text").size(), 3u);

    EXPECT_EQ(parsed("<cmd cmd=\"fontChanged\"></cmd>")->getRootNode()->getAttribute("cmd", ""), "fontChanged");
    // An unknown parser name gives null instead of an exception, so callers have to check the
    // pointer.
    EXPECT_EQ(IXmlParser::getInstance("Other"), nullptr);
}

TEST(CoreXmlLayer, BuildsAndWritesDocuments)
{
    auto parser = IXmlParser::getInstance("LibXmlParser");
    // The starting value shows that writeString() leaves its argument alone as long as there is no
    // document.
    std::string out = "unchanged";
    parser->writeString(out);
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(parser->getRootNode());

    // The second argument becomes the default namespace and is written as the xmlns attribute of
    // the root.
    const XmlNodePtr root = parser->createRootNode("cmd", "/schema/TpxPluginCommunication_1.0");
    EXPECT_FALSE(root->getFirstChild());
    const XmlNodePtr font = root->addChild("font");
    EXPECT_EQ(font->getParent(), root.get());
    EXPECT_EQ(root->getFirstChild()->getName(), "font");
    const XmlNodePtr name = font->addChild("psName");
    // setContent() appends: the two calls add up to "Fish <&> Chips". The markup characters are
    // taken as plain text and escaped only on writing.
    name->setContent("Fish <&> ");
    name->setContent("Chips");
    const XmlNodePtr note = root->addChild("note");
    note->setContent("old");
    // Unlike setContent(), this call replaces what was there, so "old" is gone. The text is
    // written with escapes, not as a CDATA section.
    note->setContentCDATA("a<b>&c");
    EXPECT_EQ(name->getContent(), "Fish <&> Chips");
    EXPECT_EQ(note->getContent(), "a<b>&c");
    parser->writeString(out);
    // The string is replaced, not appended to, and the elements are written without indentation.
    // Line breaks follow only the declaration and the root.
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<cmd xmlns=\"/schema/TpxPluginCommunication_1.0\"><font><psName>Fish &lt;&amp;&gt; "
                   "Chips</psName></font><note>a&lt;b&gt;&amp;c</note></cmd>\n");

    // A second root starts a new document in the same parser, and nothing of the font tree is
    // written any more. An element without children comes out in the short form.
    parser->createRootNode("cmd", "");
    parser->writeString(out);
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cmd/>\n");
    // Nodes of the earlier document stay usable.
    EXPECT_EQ(name->getContent(), "Fish <&> Chips");
}

TEST(CoreXmlLayer, RejectsBrokenAndHostileInput)
{
    auto parser = parsed("<a/>");
    // rfind() with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this prefix. The rest is left open because the details after it depend on the
    // parse error.
    EXPECT_EQ(exceptionMessage([&] { parser->parseString("<cmd>open"); })
                  .rfind("LibXml: Document not parsed successfully: ", 0),
              0u);
    // The failed parse also dropped the "<a/>" read before it, so a caller cannot mistake the old
    // root for the new reply.
    EXPECT_FALSE(parser->getRootNode());
    EXPECT_EQ(exceptionMessage([&] { parser->parse("/nonexistent/reply.xml"); })
                  .rfind("LibXml: Document not parsed successfully: ", 0),
              0u);
    // An entity naming a file of the user's is not read into a reply.
    const std::string secret = TestPaths::fixture("TypariumTest-Regular.ttf");
    // The document is well-formed and parses without an exception; the reference to the external
    // entity just adds no text between the brackets.
    parser->parseString("<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret + "\">]><a>[&x;]</a>");
    EXPECT_EQ(parser->getRootNode()->getContent(), "[]");

    // A reply of very many elements side by side is walked and let go without running the
    // stack out, whether the walk holds the root or only its first child.
    std::string many = "<cmd>fontRequestReply<protocolVersion>4.10</protocolVersion>";
    // Code that recursed from one sibling to the next, in the walk or in a destructor, would need
    // about 400000 nested calls here.
    for (int i = 0; i < 400000; ++i)
        many += "<font/>";
    many += "</cmd>";
    for (const bool keepRoot : {true, false}) {
        auto wide = parsed(many);
        // In the second round this node is all that the test still holds after the reset, so it
        // must keep alive whatever its getName() needs. As the later local it is destroyed before
        // the parser when both are still held.
        XmlNodePtr first = wide->getRootNode()->getFirstChild();
        EXPECT_EQ(wide->getRootNode()->getChildren("font").size(), 400000u);
        if (!keepRoot)
            wide.reset();
        EXPECT_EQ(first->getName(), "text");
    }
}

TEST(CoreSchemaValidator, AgreesWithLibxml2sChecker)
{
    // A cmd needs one decimal protocolVersion, followed by any number of fonts. A font has a
    // psName and may have a count, which must be an unsigned integer.
    const std::string schema =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"cmd\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"protocolVersion\" type=\"xs:decimal\"/>"
        "<xs:element name=\"font\" minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"psName\" type=\"xs:string\"/>"
        "<xs:element name=\"count\" type=\"xs:unsignedInt\" minOccurs=\"0\"/>"
        "</xs:sequence></xs:complexType></xs:element>"
        "</xs:sequence></xs:complexType></xs:element></xs:schema>";
    const std::string folder = std::string(getenv("HOME"));
    const std::string schemaPath = folder + "/reply.xsd";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the validator or xmllint opens it.
    std::ofstream(schemaPath) << schema;

    auto validator = IXmlValidator::getInstance("LibXmlSchemaValidator");
    ASSERT_TRUE(validator);
    EXPECT_EQ(IXmlValidator::getInstance("Other"), nullptr);
    // Validating without a schema throws. It does not return false, which would look like an
    // invalid document.
    EXPECT_EQ(exceptionMessage([&] { validator->validate(parsed("<cmd/>")->getRootNode()); }),
              "LibXml: No Schema loaded for validation");
    // This text is not well-formed, while the "<a/>" after it is well-formed but no schema. Both
    // end in the same message.
    EXPECT_EQ(exceptionMessage([&] { validator->parseSpecificationString("<not"); }),
              "LibXml: Memory schema parsing unsuccessful.");
    EXPECT_EQ(exceptionMessage([&] { validator->parseSpecificationString("<a/>"); }),
              "LibXml: Memory schema parsing unsuccessful.");
    EXPECT_EQ(exceptionMessage([&] { validator->parseSpecification("/nonexistent.xsd"); }),
              "LibXml: Schema Document /nonexistent.xsd not parsed successfully.");
    // None of the failed loads above left a half-read schema behind: the validator still reports
    // that it has none.
    EXPECT_EQ(exceptionMessage([&] { validator->validate(parsed("<cmd/>")->getRootNode()); }),
              "LibXml: No Schema loaded for validation");

    // The first two documents fit the schema. The others break one rule each: a version that is no
    // decimal, a negative count, an undeclared element, a missing protocolVersion and an
    // undeclared root.
    const char *documents[] = {
        "<cmd><protocolVersion>4.10</protocolVersion></cmd>",
        "<cmd><protocolVersion>4.10</protocolVersion><font><psName>A</psName><count>2</count></font></cmd>",
        "<cmd><protocolVersion>x</protocolVersion></cmd>",
        "<cmd><protocolVersion>4.1</protocolVersion><font><psName>A</psName><count>-1</count></font></cmd>",
        "<cmd><protocolVersion>4.1</protocolVersion><handled>1</handled></cmd>",
        "<cmd><font><psName>A</psName></font></cmd>",
        "<other/>",
    };
    // Both ways of loading the schema have to give the same verdicts, so the whole list runs once
    // for each.
    for (const bool fromFile : {false, true}) {
        if (fromFile)
            validator->parseSpecification(schemaPath);
        else
            validator->parseSpecificationString(schema);
        for (const char *document : documents) {
            const std::string path = folder + "/document.xml";
            std::ofstream(path) << document;
            const std::string command = "xmllint --noout --schema '" + schemaPath + "' '" + path + "' 2>/dev/null";
            // The command gives 0 only if xmllint ran and found the document valid. If xmllint
            // cannot be run, the status is nonzero as well, and the two valid documents then fail
            // the comparison.
            const bool expected = std::system(command.c_str()) == 0;
            const bool valid = validator->validate(parsed(document)->getRootNode());
            EXPECT_EQ(valid, expected) << document;
            // One validator serves all rounds, so the valid documents of the second round pass
            // only if the errors collected in the first are gone by then.
            EXPECT_EQ(validator->getErrors().empty(), valid) << document;
        }
    }
    // A second schema replaces the first.
    validator->parseSpecificationString("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                        "<xs:element name=\"other\"/></xs:schema>");
    // The verdicts are now the reverse of those in the loop: "<other/>" was invalid there and the
    // first document valid. An element declared without a type accepts any content.
    EXPECT_TRUE(validator->validate(parsed("<other/>")->getRootNode()));
    EXPECT_FALSE(validator->validate(parsed(documents[0])->getRootNode()));
}

} // namespace xml_test
