#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ActivationFolder;
class QLockFile;
struct _FcConfig;

// The scopes in which font files are registered for other programs. The first three keep the
// font manager's numbering; the session is split because until-quit activations must also go
// away after a crash, which the runtime folder alone does not give.
enum class FontManagerScope {
    None = 0,
    Process = 1,           // this process only (previews)
    Persistent = 2,        // survives log-out
    Session = 3,           // until log-out
    SessionUntilQuit = 4,  // until the application quits (or the next start after a crash)
};

// A failure to register or unregister one file, or a general one when `path` is empty.
struct FontManagerError {
    QString path;
    QString reason;
};

// Names one face of a font file for enabling or disabling it. An empty PostScript name
// names every face of the file.
struct FontFileDescriptor {
    QString path;
    QString postScriptName;
    bool operator==(const FontFileDescriptor &other) const = default;
};

// One face found in a font file.
struct FontFaceInfo {
    QString path;
    int faceIndex = 0;
    QString postScriptName;
    QString fullName;
};

// Turns a file fontconfig cannot load (EOT, SVG font, compact TrueType) into OpenType data;
// empty data when the file cannot be converted.
using FontFileConverter = std::function<QByteArray(const QString &path)>;

// The operating system's font manager: makes font files available to every program through
// fontconfig. Persistent activations are links in "$XDG_DATA_HOME/fonts/Typarium", session
// activations links in the runtime folder listed by "55-typarium.conf", which also holds the
// faces that are disabled one by one. All members are safe to call from any thread.
class FontManager
{
public:
    // Uses the XDG folders of the environment at construction; clears what a crashed or
    // earlier-login run left behind.
    FontManager();
    ~FontManager();
    FontManager(const FontManager &) = delete;
    FontManager &operator=(const FontManager &) = delete;

    static FontManager &sharedManager();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();

    // Registers the files in one scope, one batch: each file is checked to load first and a
    // failure is reported for that file alone; the folder's cache is rebuilt once at the end.
    // Registering a file again in the same scope changes nothing; in another scope moves it.
    // Returns true when no file failed.
    bool registerFontsForFiles(const QStringList &paths, FontManagerScope scope,
                               QList<FontManagerError> *errors = nullptr);
    // Unregisters the files from one scope (both session scopes are the same folder).
    bool unregisterFontsForFiles(const QStringList &paths, FontManagerScope scope,
                                 QList<FontManagerError> *errors = nullptr);
    // The scope the file is registered in, from the activation folders' entries.
    FontManagerScope scopeForFile(const QString &path);
    // Every font file that programs can use now (system, user and ours); our links are
    // reported as the files they stand for.
    QStringList availableFontFiles();

    // Disables (rejects) or enables single faces for every program.
    bool enableFontDescriptors(const QList<FontFileDescriptor> &descriptors, bool enable);
    bool isFontEnabled(const FontFileDescriptor &descriptor);

    // Removes the until-quit activations and lets go of the session; called at quit.
    void endSession();

    // Faces of a file, read by FreeType; empty when it cannot be read.
    static QList<FontFaceInfo> facesInFile(const QString &path);
    // The face of the file that is this PostScript name: the exact name, else the name
    // without "-" and " ", else the full name. Nothing when no face matches.
    static std::optional<FontFaceInfo> faceForFile(const QString &path, const QString &psName,
                                                   const QString &fullName = QString());
    // A platform font of exactly that face at the pixel size (12 when size <= 0); a null
    // QRawFont when no face matches or there is no GUI application.
    static QRawFont rawFontForFile(const QString &path, const QString &psName, qreal size,
                                   const QString &fullName = QString());
    // A platform font made from font data (the formats that cannot be registered as files).
    static QRawFont rawFontFromData(const QByteArray &data, qreal size);

    void setFontFileConverter(FontFileConverter converter);

    // The folders, for reconciliation and the tests.
    QString persistentFolder() const;
    QString sessionFolder() const;
    QString configFilePath() const;
    QString convertedFolder() const;

private:
    static FontManager *s_shared;
    ActivationFolder *folderForScope(FontManagerScope scope) const;
    bool registerForProcess(const QStringList &paths, QList<FontManagerError> *errors);
    bool unregisterForProcess(const QStringList &paths, QList<FontManagerError> *errors);
    QString loadableSource(const QString &path, QString *reason);
    void rebuildCaches(const QList<ActivationFolder *> &folders);
    void rebuildCache(const QString &folder);
    void prepareSessionFolder();
    void removeUntilQuitEntries();
    void loadConfigFile();
    bool writeConfigFile();
    QStringList fontconfigPathsFor(const QString &path) const;
    void dropRejectsForFile(const QString &fontconfigPath);

    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<ActivationFolder> m_persistent;
    std::unique_ptr<ActivationFolder> m_session;
    std::unique_ptr<QLockFile> m_sessionLock;
    QString m_configFile;
    QString m_convertedFolder;
    QList<FontFileDescriptor> m_rejected;  // by the path fontconfig sees
    QHash<QString, int> m_processFonts;    // path -> Qt application font id, or -1
    FontFileConverter m_converter;
    _FcConfig *m_fcConfig = nullptr;
};
