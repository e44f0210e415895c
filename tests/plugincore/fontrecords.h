// A font record of the protocol with the fields the tests look at.
#pragma once

#include "tpxprotocol.h"

#include <string>

inline TpxProtocol::Font font(const std::string &syncID, const std::string &psName,
                              int type = TpxProtocol::Font::All)
{
    TpxProtocol::Font f;
    f.syncID = syncID;
    f.psName = psName;
    f.type = type;
    return f;
}
