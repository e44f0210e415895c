#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>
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
// away after a crash.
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

// Turns the face of that PostScript name of a file fontconfig cannot load (EOT, compact
// TrueType, a suitcase) into OpenType data; empty data when it cannot be converted.
using FontFileConverter = std::function<QByteArray(const QString &path, const QString &psName)>;
// The PostScript names of the faces of a file, for converting it face by face.
using FontFileFaceNames = std::function<QStringList(const QString &path)>;

// The operating system's font manager: makes font files available to every program through
// fontconfig. Persistent activations are links in "$XDG_DATA_HOME/fonts/Typarium", session
// activations links in its sub-folder "Session", so that sandboxed programs, which see only
// the user font folder, see both. The user's systemd instance empties the session folder at
// each log-in ("user-tmpfiles.d/typarium.conf"), and the manager does so itself when the boot
// or log-in session changed. A whole file is disabled by taking its link away;
// "55-typarium.conf" rejects only what cannot be unlinked. All members are safe to call from
// any thread.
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
    // Moves the registration of a file whose path changed (the file was moved) to the new
    // path, keeping its scope and its disabled faces. False with the reason when the file is
    // not registered or the new path cannot be registered; the old link is gone either way.
    bool changeRegisteredPath(const QString &oldPath, const QString &newPath,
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

    void setFontFileConverter(FontFileConverter converter, FontFileFaceNames faceNames);

    // The folders, for reconciliation and the tests.
    QString persistentFolder() const;
    QString sessionFolder() const;
    // The fontconfig and tmpfiles.d files the manager writes; tests read them here.
    QString configFilePath() const;
    QString convertedFolder() const;
    QString tmpfilesFilePath() const;

private:
    static FontManager *s_shared;
    ActivationFolder *folderForScope(FontManagerScope scope) const;
    bool registerForProcess(const QStringList &paths, QList<FontManagerError> *errors);
    bool unregisterForProcess(const QStringList &paths, QList<FontManagerError> *errors);
    ActivationFolder *folderHolding(const QString &cleanPath) const;
    QString loadableSource(const QString &path, QString *reason);
    QStringList unlistedLinks(const QStringList &links);
    void rebuildCaches(const QList<ActivationFolder *> &folders);
    void rebuildCache(const QString &folder);
    void ensureFolder(ActivationFolder *folder);
    void prepareSessionFolder();
    bool writeTmpfilesFile();
    void removeUntilQuitEntries();
    void loadConfigFile();
    bool writeConfigFile();
    bool dropRejectsForFile(const QString &fontconfigPath);
    void moveRejects(const QString &from, const QString &to);
    bool setFaceEnabled(const QString &cleanPath, const QString &psName, bool enable,
                        QSet<ActivationFolder *> *changedFolders);

    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<ActivationFolder> m_persistent;
    std::unique_ptr<ActivationFolder> m_session;
    std::unique_ptr<QLockFile> m_sessionLock;
    QString m_configFile;
    QString m_tmpfilesFile;
    QString m_convertedFolder;
    // What "55-typarium.conf" rejects, by the path fontconfig sees: whole files, and single
    // faces by PostScript name.
    QSet<QString> m_rejectedFiles;
    QHash<QString, QSet<QString>> m_rejectedFaces;
    QHash<QString, int> m_processFonts;    // path -> Qt application font id, or -1
    FontFileConverter m_converter;
    FontFileFaceNames m_faceNames;
    _FcConfig *m_fcConfig = nullptr;
};
