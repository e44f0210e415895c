/*
 * Turns one font server reply into the parser's status, information and body records while libxml2
 * reads it in push mode. parseXML inflates the message if needed and feeds it piece by piece;
 * libxml2's callbacks find the VLReplyBuilder through the context and drive a stack with one Frame
 * per open element. What an element means is often settled late, at its first child node or its
 * end, because the same name can be a plain value or a record. The first error stops the reading
 * and becomes lastError; records filled before it keep what they got.
 */
#include "server/shared/vlxmlparser.h"

#include "server/shared/vlframing.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Tests for the four characters XML counts as white space. An empty string is blank too, so
// resolve treats an element with no text like one that holds just indentation, except for
// "comment".
bool isBlank(const std::string &text)
{
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

// How an element and its children are treated. startElement reads the mode of the frame above, so
// that frame must have left Pending before its child is handled; parentForChild sees to this.
enum class Mode {
    Pending, // its first text decides: a key element, or a record, list or special element
    Key,     // non-blank text: a value of the enclosing record; children ignored
    Record,  // children go into target
    List,    // children are items made by target's hooks
    Cdata,   // "command" or "ldapRecords": CDATA children go into target
    Ignored, // the element and its subtree are skipped
    Root,
};

struct Frame
{
    Mode mode = Mode::Pending;
    std::string name;
    VLMapObject *enclosing = nullptr; // the record the element stands in (null at top level)
    VLMapObject *target = nullptr;    // where children go
    std::string text;                 // the first text child, as far as read
    // Set for blank text as well, which is how resolve tells a comment of spaces from an empty
    // one.
    bool hasText = false;
    bool textClosed = false;          // a child node ended the first text
    // Children counted while this frame is a list, including those whose names newItem does not
    // know.
    size_t items = 0;
};
} // namespace

// Builds the records while libxml2 reads, so a reply is never held as a tree.
struct VLReplyBuilder
{
    explicit VLReplyBuilder(VLXMLParser &owner) : parser(owner) {}

    // The parser's header declares this struct a friend, so the builder fills the private records
    // and flags directly.
    VLXMLParser &parser;
    xmlParserCtxtPtr context = nullptr;
    std::vector<Frame> stack;
    std::string error;
    std::string logText;
    bool keepLog = false;
    // A second element of the same single record replaces the first in the body while the
    // first's frame may still write into it (or into the list items it owns): every single record
    // made stays alive for the parse.
    std::vector<VLMapObjectPtr> made;
    // Items of all lists of the reply together, checked against maxItems; Frame::items covers one
    // list.
    size_t listItems = 0;

    // Reads the raw pointer first, because the move empties the shared one. A null record comes
    // back as null, and resolve then leaves the element ignored.
    template <class Record> VLMapObject *keep(std::shared_ptr<Record> record)
    {
        VLMapObject *raw = record.get();
        if (raw)
            made.push_back(std::move(record));
        return raw;
    }

    // Keeps the first message, so a later error that follows from it cannot hide the cause.
    // Stopping the parser also turns off further callbacks, so callers may return without tidying
    // the stack.
    void fail(const std::string &message)
    {
        if (error.empty())
            error = message;
        if (context)
            xmlStopParser(context);
    }

    // Called once the element's first text is known (at its first child node or its end).
    void resolve(Frame &frame)
    {
        // Runs at every child node and again at the end tag, so it must do its work once: a second
        // pass would make a second record.
        if (frame.mode != Mode::Pending)
            return;
        // A user element holding "bob" is a value stored under "user" in the enclosing record. A
        // user element holding a line break and then a name element has blank text, so it goes on
        // to become a record.
        if (frame.hasText && !isBlank(frame.text)) {
            frame.mode = Mode::Key;
            return;
        }
        const std::string &name = frame.name;
        VLMapObject *enclosing = frame.enclosing;
        // Stays in force for a name matched by nothing below. An empty element such as a name
        // without text therefore sets no key.
        frame.mode = Mode::Ignored;
        if (name == "comment") {
            // A comment is stored even when blank: spaces of whatever length become one space, and
            // no text at all becomes an empty string. Text that is not blank was taken as a value
            // above.
            if (enclosing)
                enclosing->setStringForKey(frame.hasText ? " " : "", "comment");
            return;
        }
        if (name == "ldapExcludeGroups" || name == "ldapExcludeUsers") {
            // An empty element here writes an empty string instead of leaving the key alone. With
            // text it is an ordinary value and does not get this far.
            if (enclosing)
                enclosing->setStringForKey("", name);
            return;
        }
        VLData &body = *parser.m_data;
        VLMapObject *record = nullptr;
        // A null enclosing record marks a child of the root. There "data" is the body itself,
        // while deeper down it is a new data record of the body.
        if (!enclosing && name == "information")
            record = parser.m_information.get();
        else if (!enclosing && name == "data")
            record = &body;
        else if (name == "status")
            record = parser.m_status.get();
        else if (name == "data")
            record = keep(body.setNewData());
        else if (name == "smartSource")
            record = keep(body.setNewSmartSource());
        else if (name == "source")
            record = keep(body.setNewSource());
        else if (name == "user")
            record = keep(body.setNewUser());
        else if (name == "securityLevel")
            record = keep(body.setNewSecurityLevel());
        else if (name == "group")
            record = keep(body.setNewGroup());
        else if (name == "container")
            record = keep(body.setNewContainer());
        else if (name == "file")
            record = keep(body.setNewFile());
        else if (name == "fontInfo")
            record = keep(body.setNewFontInfo());
        else if (name == "machine")
            record = keep(body.setNewMachine());
        else if (name == "event")
            record = keep(body.setNewEvent());
        if (record) {
            frame.mode = Mode::Record;
            frame.target = record;
            return;
        }
        // Reached when no text precedes the CDATA section; a command written as plain text has
        // already become a Key.
        if (name == "command" || name == "ldapRecords") {
            frame.mode = Mode::Cdata;
            frame.target = enclosing;
            return;
        }
        static const char *const lists[]
            = {"sources", "smartSourceRules", "smartSources", "users", "securityLevels", "groups",
               "files", "containers", "machines", "mapObjects", "events", "fontInfos"};
        for (const char *list : lists)
            if (name == list) {
                frame.mode = Mode::List;
                // Items are added to the record the list stands in, not always to the body.
                frame.target = enclosing;
                return;
            }
    }

    // The item's own name picks the kind, not the name of the list around it. An unknown name
    // gives null, and its element is skipped.
    static VLMapObjectPtr newItem(VLMapObject &owner, const std::string &name)
    {
        if (name == "source")
            return owner.addNewSource();
        if (name == "smartSource")
            return owner.addNewSmartSource();
        if (name == "group")
            return owner.addNewGroup();
        if (name == "user")
            return owner.addNewUser();
        if (name == "securityLevel")
            return owner.addNewSecurityLevel();
        if (name == "file")
            return owner.addNewFile();
        if (name == "fontInfo")
            return owner.addNewFontInfo();
        if (name == "container")
            return owner.addNewContainer();
        if (name == "machine")
            return owner.addNewMachine();
        if (name == "event")
            return owner.addNewEvent();
        if (name == "mapObject")
            return owner.addNewMapObject();
        return nullptr;
    }

    // A child node ends the parent's first text.
    Frame *parentForChild()
    {
        // The stack is empty for nodes outside the root, such as a comment before it, and for the
        // root element itself.
        if (stack.empty())
            return nullptr;
        Frame &parent = stack.back();
        parent.textClosed = true;
        resolve(parent);
        return &parent;
    }

    void startElement(const char *name)
    {
        // Checked before the frame is made, so the stack never grows past the limit however deep
        // the reply goes.
        if (stack.size() >= size_t(VLLimits::kMaxElementDepth)) {
            fail("the reply nests its elements too deeply");
            return;
        }
        Frame frame;
        frame.name = name;
        Frame *parent = parentForChild();
        if (!parent) {
            frame.mode = Mode::Root;
        } else {
            switch (parent->mode) {
            case Mode::Root:
                // The null set here is what lets resolve recognise top-level elements.
                frame.enclosing = nullptr;
                break;
            case Mode::Record:
                frame.enclosing = parent->target;
                break;
            case Mode::List:
                frame.mode = Mode::Ignored;
                // Counts before testing, so with a limit of 3 the fourth child fails. Unknown
                // names count as well, which bounds the work even when they add no record.
                if (++parent->items > parser.m_limits.maxListItems) {
                    parser.m_exceededLimits = true;
                    fail("a list of the reply is too long");
                    return;
                }
                if (++listItems > parser.m_limits.maxItems) {
                    parser.m_exceededLimits = true;
                    fail("the reply holds too many records");
                    return;
                }
                // A list directly under the root has no record to add to; its children are counted
                // and skipped.
                if (parent->target) {
                    if (VLMapObjectPtr item = newItem(*parent->target, frame.name)) {
                        frame.mode = Mode::Record;
                        frame.target = item.get(); // its owner is kept alive
                    }
                }
                break;
            // Key, Cdata and Ignored parents end here. Pending cannot occur, because
            // parentForChild has resolved the parent.
            default:
                frame.mode = Mode::Ignored;
                break;
            }
        }
        // Comes last because parent points into the vector, and growing it may move the frames.
        stack.push_back(std::move(frame));
    }

    void endElement()
    {
        if (stack.empty())
            return;
        Frame &frame = stack.back();
        // An element without child nodes is still Pending here, so its text is complete and can
        // decide.
        resolve(frame);
        // The value is stored at the end tag, by which time all pieces of the text are joined.
        // With no enclosing record, just requestId is kept, and a stack of two means the root and
        // this element.
        if (frame.mode == Mode::Key) {
            if (frame.enclosing)
                frame.enclosing->setStringForKey(frame.text, frame.name);
            else if (frame.name == "requestId" && stack.size() == 2)
                parser.m_requestId = StrToInt(frame.text);
        }
        stack.pop_back();
    }

    void characters(const char *text, int length)
    {
        if (stack.empty())
            return;
        Frame &frame = stack.back();
        // Text after a child node is dropped: with "ab", an XML comment and then "cd", the value
        // is "ab".
        if (frame.mode != Mode::Pending || frame.textClosed)
            return;
        frame.hasText = true;
        // libxml2 may deliver one text in several calls, so the limit applies to the sum and is
        // tested before the piece is appended.
        if (frame.text.size() + size_t(length) > VLLimits::kMaxValueBytes) {
            fail("a value of the reply is larger than allowed");
            return;
        }
        frame.text.append(text, size_t(length));
    }

    void cdata(const char *text, int length)
    {
        // Resolving the parent first is what turns a waiting command or ldapRecords element into
        // Cdata. In other elements the section ends the first text and its content is dropped.
        Frame *frame = parentForChild();
        if (!frame || frame->mode != Mode::Cdata || !frame->target)
            return;
        const std::string value(text, size_t(length));
        if (frame->name == "command")
            frame->target->setStringForKey(value, "command");
        else
            frame->target->setXmlForKey(value, "ldapRecords");
    }
};

namespace {
// The handlers receive the parser context itself, since parseXML passes no user data of its own;
// the builder hangs on its _private field.
VLReplyBuilder *builderOf(void *context)
{
    return static_cast<VLReplyBuilder *>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *, const xmlChar *, int,
                    const xmlChar **, int, int, const xmlChar **)
{
    // Passes on the local name alone, so prefixes, namespaces and attributes have no effect on the
    // records.
    builderOf(ctx)->startElement(reinterpret_cast<const char *>(localname));
}

void onEndElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    builderOf(ctx)->endElement();
}

void onCharacters(void *ctx, const xmlChar *text, int length)
{
    builderOf(ctx)->characters(reinterpret_cast<const char *>(text), length);
}

void onCdata(void *ctx, const xmlChar *text, int length)
{
    builderOf(ctx)->cdata(reinterpret_cast<const char *>(text), length);
}

void onComment(void *ctx, const xmlChar *)
{
    // The content is ignored, but the node still closes the parent's first text.
    builderOf(ctx)->parentForChild();
}

void onDocumentType(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    builderOf(ctx)->fail("the reply declares a document type");
}

xmlEntityPtr onGetEntity(void *, const xmlChar *)
{
    return nullptr; // only XML's own five entities exist
}

void onEntityDeclaration(void *ctx, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
    builderOf(ctx)->fail("the reply declares an entity");
}

void onStructuredError(void *ctx, xmlError *error)
{
    VLReplyBuilder *builder = builderOf(ctx);
    // Warnings are let through; errors count even where libxml2 could carry on, since feed stops
    // once an error is recorded.
    if (error && error->level >= XML_ERR_ERROR && builder->error.empty()) {
        std::string message = error->message ? error->message : "malformed XML";
        // Where the bytes that are no text were found says more than libxml2's own words.
        if (message.rfind("Input is not proper UTF-8", 0) == 0) {
            builder->error = builder->stack.empty()
                                 ? "its text is not valid UTF-8"
                                 : "the text of \u201c" + builder->stack.back().name + "\u201d is not valid UTF-8";
            return;
        }
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        builder->error = "the reply is not well-formed XML: " + message;
    }
}

void silentError(void *, const char *, ...) {}
} // namespace

// The records exist from construction on, so the accessors are usable before a reply is parsed and
// the builder can point into them.
VLXMLParser::VLXMLParser()
    : m_status(std::make_unique<VLStatus>()),
      m_information(std::make_unique<VLAppInformation>(-1)),
      m_data(std::make_unique<VLData>())
{
}

VLXMLParser::~VLXMLParser() = default;

bool VLXMLParser::parseXML(const char *bytes, int length, bool log)
{
    // A negative length becomes 0 and is reported as an empty reply rather than wrapping to a huge
    // size.
    return parseXML(bytes, length < 0 ? size_t(0) : size_t(length), log);
}

bool VLXMLParser::parseXML(const char *bytes, size_t length, bool log)
{
    m_lastError.clear();
    m_exceededLimits = false;
    if (!bytes || length == 0) {
        m_lastError = "the reply is empty";
        return false;
    }
    VLReplyBuilder builder(*this);
    builder.keepLog = log;

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    // Without this mark libxml2 uses neither the namespace-aware element handlers nor the
    // structured error handler.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    sax.cdataBlock = onCdata;
    sax.comment = onComment;
    sax.internalSubset = onDocumentType;
    sax.externalSubset = onDocumentType;
    sax.getEntity = onGetEntity;
    sax.getParameterEntity = onGetEntity;
    sax.entityDecl = onEntityDeclaration;
    sax.serror = onStructuredError;
    sax.error = silentError;
    sax.warning = silentError;
    sax.fatalError = silentError;

    // Starts with no bytes, because a handler running now would find _private still unset.
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (!context) {
        m_lastError = "the XML reader could not start";
        return false;
    }
    context->_private = &builder;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    builder.context = context;

    // Plain XML is recognised by its declaration; other messages of five bytes or more go to
    // inflate.
    const bool compressed = length >= 5 && std::memcmp(bytes, "<?xml", 5) != 0;
    size_t total = 0;
    // Adds up the bytes after inflation and checks the sum before parsing, so a small message that
    // expands enormously is cut off at the limit. False tells the loops to stop.
    auto feed = [&](const char *chunk, size_t size, bool last) {
        total += size;
        if (total > m_limits.maxMessageBytes) {
            m_exceededLimits = true;
            builder.fail("the reply is larger than allowed");
            return false;
        }
        if (log)
            builder.logText.append(chunk, size);
        xmlParseChunk(context, chunk, int(size), last ? 1 : 0);
        return builder.error.empty() && !context->disableSAX;
    };

    if (!compressed) {
        size_t at = 0;
        // Keeps each size within the int that xmlParseChunk takes. A message of 2.5 MiB goes in as
        // 1, 1 and 0.5 MiB, then an empty last chunk closes the document.
        constexpr size_t kStep = 1 << 20;
        while (at < length && feed(bytes + at, std::min(kStep, length - at), false))
            at += kStep;
        if (builder.error.empty())
            feed("", 0, true);
    } else {
        // Zeroed fields select zlib's default allocators, which inflateInit reads.
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) {
            builder.fail("the reply cannot be inflated");
        } else {
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes));
            stream.avail_in = unsigned(std::min<size_t>(length, 0xFFFFFFFFu));
            // Each piece goes to the XML reader before the next is inflated: a small buffer,
            // left unfilled, costs a short reply nothing.
            constexpr size_t kPiece = 64 * 1024;
            const std::unique_ptr<char[]> out(new char[kPiece]);
            int result = Z_OK;
            while (result == Z_OK) {
                stream.next_out = reinterpret_cast<Bytef *>(out.get());
                stream.avail_out = unsigned(kPiece);
                result = inflate(&stream, Z_SYNC_FLUSH);
                const size_t produced = kPiece - stream.avail_out;
                if (result != Z_OK && result != Z_STREAM_END) {
                    builder.fail("the reply is not a valid compressed message");
                    break;
                }
                if (produced && !feed(out.get(), produced, false))
                    break;
                // All input is used, nothing came out and the stream has not ended, so the rest of
                // the message is absent.
                if (result == Z_OK && stream.avail_in == 0 && produced == 0) {
                    builder.fail("the compressed reply is truncated");
                    break;
                }
            }
            inflateEnd(&stream);
            // The document is closed once the zlib stream reached its end; the output of that last
            // inflate call has already been fed.
            if (result == Z_STREAM_END && builder.error.empty())
                feed("", 0, true);
        }
    }
    // Must be read before the context is freed. It catches a document that libxml2 rejected
    // without an error being recorded.
    const bool wellFormed = context->wellFormed;
    xmlFreeParserCtxt(context);
    if (builder.error.empty() && !wellFormed)
        builder.error = "the reply is not well-formed XML";
    if (!builder.error.empty()) {
        m_lastError = builder.error;
        return false;
    }
    // Just a successful reply is logged. The masking runs over the joined text, as a secret may be
    // split between two pieces.
    if (log) {
        std::string text = TIMESTAMP() + " XML-RESPONSELOG (" + std::to_string(length)
            + " bytes): \n" + maskSecretsInXml(builder.logText) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    return true;
}
