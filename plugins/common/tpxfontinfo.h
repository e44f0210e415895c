#pragma once

#include "tpxprotocol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
