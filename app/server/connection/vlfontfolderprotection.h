#pragma once
// Keeps the user's own font folder from gaining fonts while a logged-in font server asks for
// it: fonts that appear there without the application (dropped in by hand or by another
// program) are moved aside into a folder in the user's home, never deleted, and the user is
// told where they went. What the folder held when the protection began stays, and so does the
// application's own activation folder inside it. That first content is kept in a file, so that
// the protection goes on across restarts and in the keeper program that watches the folder
// while Typarium is closed.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

class VLFontFolderProtection : public QObject
{
    Q_OBJECT

public:
    // The user's font folder and "~/Typarium/Fonts Moved Aside"; posts a desktop notice when
    // it moves fonts.
    static VLFontFolderProtection &shared();

    VLFontFolderProtection(QString folder, QString asideFolder, QObject *parent = nullptr);
    ~VLFontFolderProtection() override;

    // On: what the folder holds now is the user's; anything new that is a font goes aside.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    const QString &folder() const { return m_folder; }
    const QString &asideFolder() const { return m_asideFolder; }

    // Moves aside the fonts that arrived since the protection began; answers where they went.
    QStringList sweep();

    // Where the folder's first content is kept (a list of paths inside the folder). Set before
    // the protection begins: it then takes the kept content when there is one, and sweeps at
    // once what arrived meanwhile.
    void setBaselineFile(const QString &path) { m_baselineFile = path; }
    const QString &baselineFile() const { return m_baselineFile; }
    // The user's: beside the library.
    static QString defaultBaselineFile();

    static bool isFontFileName(const QString &name);
    // The desktop notice of fonts moved aside.
    static void tellMovedAside(const QStringList &names, const QString &asideFolder);

signals:
    // names: the files as they were called in the font folder.
    void fontsMovedAside(const QStringList &names, const QString &asideFolder);

private:
    QStringList currentFonts() const;
    void watchFolders();
    bool readBaseline();
    void writeBaseline() const;

    QString m_folder;
    QString m_asideFolder;
    bool m_enabled = false;
    QSet<QString> m_baseline; // paths relative to the folder
    QString m_baselineFile;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_settle;
};
