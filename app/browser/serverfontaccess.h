#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>
#include <QVariantList>

class SpecialSet;

// What the previews and the activation ask of the font servers: a server's rights for
// previews and automatic downloads, and downloads of fonts not yet on this computer. The
// font-server client installs its own answers; until then every answer is "not available":
// no server renders previews, nothing is downloaded, and server fonts that are not
// downloaded stay as they are.
class ServerFontAccess
{
public:
    struct Rights
    {
        bool canPreviewWithoutDownloading = false; // the server renders previews
        bool canSeeWysiwyg = false;                 // this user may see them
        bool canBrowseAllFonts = false;             // ... also of fonts he may only preview
        bool canAutoDownload = false;               // fonts are fetched as soon as they are listed
    };

    virtual ~ServerFontAccess() = default;
    // Asked from any thread (previews render on workers).
    virtual Rights rightsForServer(const SpecialSet *server) const;
    // The rights of the server a container lies on (none for a local one).
    static Rights rightsOf(const FontContainer *container);
    // Starts downloading the containers (activating them when they have arrived); false when
    // the server cannot download now.
    virtual bool downloadContainers(const SpecialSet *server, const FontContainerList &containers, bool activate);
    // A download puts a new container in the place of the empty one: the one that stands for
    // `container` now once it is downloaded, else none (main thread).
    virtual FontContainerPtr downloadedContainer(const FontContainer *container) const;
    // The entries of a remembered selection (rows and faces, see browsertypes.h) with every
    // empty container, and every face of one, replaced by what was downloaded in its place;
    // false when nothing was replaced (main thread).
    static bool takeDownloadedObjects(QVariantList &objects);
    // Posted (no object) once containers were downloaded.
    static const QString &downloadedNotification();
    // A font about to be shown is fetched when its server lets the user's fonts come on their
    // own (rights canAutoDownload); false when nothing was started.
    virtual bool autodownloadContainer(const FontContainerPtr &container);

    // The installed access, else the default one. Set from the main thread before use.
    static ServerFontAccess &shared();
    static void setShared(ServerFontAccess *access);

    struct ActivationSplit
    {
        FontContainerList local; // for the engine
        QList<QPair<const SpecialSet *, FontContainerList>> downloads; // per server, in order of appearance
    };
    // Server containers not downloaded go to their own server's download; all others to the
    // engine (a mixed selection never goes to one server as a whole).
    static ActivationSplit splitForActivation(const FontContainerList &containers);
    // Hands each server its downloads (with activation); answers the containers no server took.
    static FontContainerList requestDownloads(const ActivationSplit &split);
    // Activates faces: those of server containers not downloaded through their server's
    // download, the others by the engine (waiting). Answers the containers no server took.
    static FontContainerList activateFaces(const QList<FontPtr> &faces);
    // The faces, those of server containers not here yet downloaded first (each server its
    // own, without activating); returns when the downloads have ended, the downloaded faces
    // in the places of the empty ones.
    static FontList downloadFaces(const FontList &faces);
};
