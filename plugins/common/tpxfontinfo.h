#pragma once

#include "xmlparser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
};

namespace HandlerHelpers {
// True for exactly "true" or "1".
bool parseBoolean(const std::string &text);
// A "fontInfo" element: its first child element is the container id, the next the description.
Font::Info parseFontInfo(const Korvel::XmlNodePtr &node);
} // namespace HandlerHelpers

} // namespace TpxProtocol

namespace TPX {

// One font a host document uses; shared by every list of the document, so an answer written
// by a request is seen by every holder.
struct TPXFontInfo
{
    TpxProtocol::Font font;
    std::string documentFontName;
    std::string selectedContainerID;
    bool isCollapsed = true;
    bool isReplaced = false;
    bool isInLibrary = false;
    bool wasAvailableInHost = false;
    bool isAvailableInHost = false;

    std::string getTechnology() const;
    std::string getTypeString() const;
    static int typeStringToEnum(const std::string &text);
    // Orders by family name, byte by byte.
    static bool SDescendingInfoSort(const std::shared_ptr<TPXFontInfo> &a,
                                    const std::shared_ptr<TPXFontInfo> &b);
};

using TPXFontInfoPtr = std::shared_ptr<TPXFontInfo>;
using TPXFontList = std::vector<TPXFontInfoPtr>;

} // namespace TPX
