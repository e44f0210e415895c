#pragma once

#include "sets/sourceitem.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class FontFormatFilter;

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
    // The server of the source keeps smart sets (version 1.8, build 8447 and later).
    virtual bool hasServerSmartSets(const SourceItem &serverSource) const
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

    // --- Edits of a server's own sets, folders and smart sets, carried out by its server ---
    // Each changes the list only once the server agreed; a refusal has been shown to the user
    // and answers false or null.
    virtual bool removeServerItem(const SourceItemPtr &item)
    {
        (void)item;
        return false;
    }
    // A server set, folder or smart set may be dropped there (its server's item or one of
    // its folders, never the item itself or anything inside it).
    virtual bool canMoveServerItem(const SourceItem &item, const SourceItem &target) const
    {
        (void)item;
        (void)target;
        return false;
    }
    // Moves the item there, or has the server copy it there; the item's new place or the copy.
    virtual SourceItemPtr moveServerItem(const SourceItemPtr &item, const SourceItemPtr &target, bool copy)
    {
        (void)item;
        (void)target;
        (void)copy;
        return nullptr;
    }
    // A copy next to the item, made by its server.
    virtual SourceItemPtr duplicateServerItem(const SourceItemPtr &item)
    {
        (void)item;
        return nullptr;
    }
    // Fonts of the target's own server may be dropped on its set, folder or item.
    virtual bool canAddFontsToServer(const FontContainerList &fonts, const SourceItem &target) const
    {
        (void)fonts;
        (void)target;
        return false;
    }
    // Adds them to the set, or to a new set under the folder or server item (titled so, or
    // after a single font); the set.
    virtual SourceItemPtr addFontsToServer(const FontContainerList &fonts, const SourceItemPtr &target,
                                           const QString &newSetTitle = {})
    {
        (void)fonts;
        (void)target;
        (void)newSetTitle;
        return nullptr;
    }

    // Font files from the file system may be dropped on the server's item, library, set or
    // folder (the user may write the server's sets there).
    virtual bool canUploadFilesToServer(const SourceItem &target) const
    {
        (void)target;
        return false;
    }
    // Uploads font files (and the font files in folders) to the server of `server` after the
    // licence sheet: into the set `set`, into a new set of that title under `newSetParent`,
    // or into the server's library only. False when nothing was started.
    virtual bool uploadFilesToServer(const QStringList &paths, const FontFormatFilter *filter,
                                     const SourceItemPtr &server, const SourceItemPtr &set, bool createNewSet,
                                     const QString &newSetName, const SourceItemPtr &newSetParent)
    {
        (void)paths;
        (void)filter;
        (void)server;
        (void)set;
        (void)createNewSet;
        (void)newSetName;
        (void)newSetParent;
        return false;
    }
    // A local set, smart set or folder copied to the server under the target (its item or
    // one of its folders) with its structure, its fonts uploaded first.
    virtual bool copyLocalSetToServer(const SourceItemPtr &local, const SourceItemPtr &target)
    {
        (void)local;
        (void)target;
        return false;
    }

    // Deletes the fonts on the server of the source (for a user with the right), takes them
    // out of use here once the server agreed and out of the server's sets; false when refused.
    virtual bool removeFontsFromServer(const FontContainerList &fonts, const SourceItemPtr &source)
    {
        (void)fonts;
        (void)source;
        return false;
    }
    // Takes the fonts out of the server set on its server.
    virtual bool removeFontsFromServerSet(const FontContainerList &fonts, const SourceItemPtr &set)
    {
        (void)fonts;
        (void)set;
        return false;
    }
    // Saves a server smart set's name, criteria and match mode on its server; the saved item,
    // or null when the server refused (its reason was shown).
    virtual SourceItemPtr saveServerSmartSet(const SourceItemPtr &item, const QString &title,
                                             const QList<QVariantMap> &rules, bool matchAll)
    {
        (void)item;
        (void)title;
        (void)rules;
        (void)matchAll;
        return nullptr;
    }

    static ServerSeam &current();
    // Null restores the default.
    static void setCurrent(ServerSeam *seam);
};
