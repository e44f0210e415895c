#pragma once
// Pictures font servers render of fonts that are not on this computer (requests 5555 and
// 5556), for the preview table. Each logged-in server gets a transport of its own for them,
// so a preview fetched on a worker thread never reaches into the session; the PNG bytes are
// bounded by the connection and decoded here, off the main thread, with a size limit.

#include "server/connection/vlsocketcontroller.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class Font;
class SpecialSet;
class VLServerSession;

class VLServerPreviews
{
public:
    static VLServerPreviews &shared();

    // The session's state changed (main thread): a logged-in, connected server can be asked
    // for previews at its address with its session key; any other cannot.
    void noteSession(VLServerSession &session);
    void forgetServer(const SpecialSet *server);

    // The preview settings as the request carries them.
    struct Settings
    {
        int displayType = 0; // 0 one line, 1 several lines, 2 a waterfall
        QStringList lines;   // with the font-name placeholder already replaced
        bool trackingEnabled = false;
        int tracking = 0;
        double fontSize = 12;
    };
    // The request's facts for this face with these preview settings.
    static VLPreviewFacts factsForFont(const Font &font, const Settings &settings);
    // A PNG the server sent; null with reason when the bytes are not a picture or too large.
    static QImage decodePreview(const std::string &bytes, QString *reason = nullptr);

    // Asks the face's server (any thread). Null image with reason when the server refused or
    // sent no usable picture; nullopt when the face's server cannot be asked now.
    std::optional<QImage> previewForFont(const Font &font, const Settings &settings, QString *reason = nullptr);

    static constexpr int kMaxPreviewSide = 8192;

private:
    std::shared_ptr<VLSocketController> transportFor(const SpecialSet *server) const;

    mutable std::mutex m_lock;
    QHash<const SpecialSet *, std::shared_ptr<VLSocketController>> m_transports;
};
