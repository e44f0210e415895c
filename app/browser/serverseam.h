#pragma once

#include "sets/sourceitem.h"

// What the list operations ask of the font server client. Until a client takes over, no
// server forbids imports, none allows exporting its fonts and no server command is
// available, so those commands stay disabled and fonts still on a server stay there.
class ServerSeam
{
public:
    virtual ~ServerSeam() = default;
    // A server forbids importing fonts into the local library.
    virtual bool importDisabled() const { return false; }
    // The server of the source lets its fonts be copied out of the application.
    virtual bool canExportFonts(const SourceItem &serverSource) const
    {
        (void)serverSource;
        return false;
    }
    // The server of the source answers commands (download, upload, removal).
    virtual bool commandsAvailable(const SourceItem &serverSource) const
    {
        (void)serverSource;
        return false;
    }

    static ServerSeam &current();
    // Null restores the default.
    static void setCurrent(ServerSeam *seam);
};
