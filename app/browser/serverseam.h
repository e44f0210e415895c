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
    // The server of the source is logged in and answers commands (download, upload, removal).
    virtual bool commandsAvailable(const SourceItem &serverSource) const
    {
        (void)serverSource;
        return false;
    }
    // The server lets the user delete its fonts.
    virtual bool canDeleteFontsFromServer(const SourceItem &serverSource) const
    {
        (void)serverSource;
        return false;
    }
    // The server duplicates sets and folders itself (version 1.7 and later), smart sets when
    // it implements them.
    virtual bool canDuplicate(const SourceItem &serverSource) const
    {
        (void)serverSource;
        return false;
    }
    // The user may edit the server set's or folder's properties (access rights or source
    // write permission).
    virtual bool canEditProperties(const SourceItem &serverSource) const
    {
        (void)serverSource;
        return false;
    }

    static ServerSeam &current();
    // Null restores the default.
    static void setCurrent(ServerSeam *seam);
};
