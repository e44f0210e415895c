#pragma once

#include "xmlparser.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The typed model of the messages between the plug-ins and the application.
namespace TpxProtocol {

// One font of a document and the main application's answer about it.
struct Font
{
    enum Type { T1 = 0, TT = 1, OT_T1 = 2, OT_TT = 3, All = 4 };

    // One matching library font.
    struct Info
    {
        std::string containerID;
        std::string description;
    };

    std::string syncID;
    int type = All;
    std::string psName;
    std::string styleName;
    std::string familyName;
    uint32_t count = 0;
    bool isActive = false;
    uint32_t typeMatchingCount = 0;
    bool isTypeMatchingActive = false;
    std::string typeMatchingContainerID;
    std::vector<Info> fontInfos;
    bool handled = false;
    std::string containerID;
    bool activationSuccessful = false;

    // "T1", "TT", "OT_T1", "OT_TT", "all"; "error" for any other value.
    static std::string typeToString(int type);
    // Exactly one of those texts; any other throws.
    static int stringToType(const std::string &text);
    void debugPrint(const std::string &prefix) const;
};

using FontList = std::list<Font>;
void debugPrint(const FontList &fonts, const std::string &prefix);

// The records of the four commands. Each font a record holds passes the record's check:
// constructors and setters throw on the first that does not, and a setter then keeps the
// fonts it had.
enum class FontCheck { Request, Reply, ActivationReply, None };

class FontListRecord
{
public:
    const FontList &fontList() const { return m_fonts; }
    void setFontList(const FontList &fonts);

protected:
    FontListRecord(FontCheck check, const FontList &fonts);
    FontCheck m_check;
    FontList m_fonts;
};

class FontRequest : public FontListRecord
{
public:
    FontRequest(bool mustMatchFontType, const FontList &fonts, const std::string &targetApp,
                const std::string &targetClass);
    // The request's fonts answered by the reply, in ascending sync id order.
    FontList mergeFontsInReply(const class FontReply &reply) const;
    void debugPrint(const std::string &prefix) const;
    bool mustMatchFontType;
    std::string targetApp;
    std::string targetClass;
};

class FontReply : public FontListRecord
{
public:
    FontReply(bool showWindow, const FontList &fonts);
    void debugPrint(const std::string &prefix) const;
    bool showWindow;
};

class ShowRequest : public FontListRecord
{
public:
    ShowRequest(bool mustMatchFontType, const FontList &fonts);
    FontList mergeFontsInReply(const class ShowReply &reply) const;
    void debugPrint(const std::string &prefix) const;
    bool mustMatchFontType;
};

class ShowReply : public FontListRecord
{
public:
    explicit ShowReply(const FontList &fonts);
    void debugPrint(const std::string &prefix) const;
};

class ActivationRequest : public FontListRecord
{
public:
    explicit ActivationRequest(const FontList &fonts);
    FontList mergeFontsInReply(const class ActivationReply &reply) const;
    void debugPrint(const std::string &prefix) const;
};

class ActivationReply : public FontListRecord
{
public:
    explicit ActivationReply(const FontList &fonts);
    void debugPrint(const std::string &prefix) const;
};

class BuyReply;

class BuyRequest
{
public:
    explicit BuyRequest(const Font &font);
    const Font &font() const { return m_font; }
    void setFont(const Font &font);
    Font mergeFontInReply(const BuyReply &reply) const;
    void debugPrint(const std::string &prefix) const;

private:
    Font m_font;
};

class BuyReply
{
public:
    explicit BuyReply(const Font &font) : m_font(font) {}
    const Font &font() const { return m_font; }
    void setFont(const Font &font) { m_font = font; }
    void debugPrint(const std::string &prefix) const;

private:
    Font m_font;
};

// The one reply a parse produced; `kind` says which is set.
struct ReplyContainer
{
    enum Kind { Font = 0, Show = 1, Buy = 2, Activation = 3 };
    int kind = Font;
    std::shared_ptr<FontReply> fontReply;
    std::shared_ptr<ShowReply> showReply;
    std::shared_ptr<BuyReply> buyReply;
    std::shared_ptr<ActivationReply> activationReply;
};

namespace HandlerHelpers {
// True for exactly "true" or "1".
bool parseBoolean(const std::string &text);
// A "fontInfo" element: its first child element is the container id, the next the description.
Font::Info parseFontInfo(const Korvel::XmlNodePtr &node);
// Reads the child `name` of a "font" element shared by both reply forms into `font`; false
// for a child it does not know. A count that is no number throws with `origin`.
bool parseCommonFontChild(Font &font, const std::string &name, const Korvel::XmlNodePtr &child,
                          const char *origin);
// A "font" element of a reply; unknown children and counts that are no numbers throw.
Font parseFont(const Korvel::XmlNodePtr &node);
} // namespace HandlerHelpers

} // namespace TpxProtocol

