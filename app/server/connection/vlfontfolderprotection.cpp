/*
 * Keeps a font folder at a recorded set of fonts by moving whatever is added later into a folder
 * aside. setEnabled() loads or records the baseline, a set of paths relative to the folder, and
 * starts a watcher; a change restarts a short timer, and when it runs out sweep() moves the fonts
 * the baseline doesn't hold and tells their names. The baseline file outlives a switch-off, so the
 * next start can catch what arrived in between.
 */
#include "server/connection/vlfontfolderprotection.h"

#include "additions/desktopnotificationcontroller.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>

namespace {

// The application's own activation folder inside the font folder.
const QString kOwnFolder = QStringLiteral("Typarium");

bool isOurs(const QString &relative)
{
    // The slash matters: without it a neighbouring folder whose name merely begins the same would
    // count as the application's own.
    return relative == kOwnFolder || relative.startsWith(kOwnFolder + QLatin1Char('/'));
}

} // namespace

VLFontFolderProtection &VLFontFolderProtection::shared()
{
    static VLFontFolderProtection protection({}, {});
    // A static initialiser runs once, so repeated calls to shared() don't connect the notification
    // twice.
    static const bool told = [] {
        QObject::connect(&protection, &VLFontFolderProtection::fontsMovedAside, &protection,
                         &VLFontFolderProtection::tellMovedAside);
        return true;
    }();
    (void)told;
    // The folders follow the user's settings until the protection begins.
    if (!protection.isEnabled()) {
        // Left alone while enabled, because the baseline's relative paths only make sense against
        // the folder they were recorded in.
        protection.m_folder = Paths::dataHome() + QStringLiteral("/fonts");
        protection.m_asideFolder = Paths::homeDirectory() + QStringLiteral("/Typarium/Fonts Moved Aside");
        protection.m_baselineFile = defaultBaselineFile();
    }
    return protection;
}

QString VLFontFolderProtection::defaultBaselineFile()
{
    return Paths::applicationSupportDirectory() + QStringLiteral("/FontFolderBaseline.txt");
}

void VLFontFolderProtection::tellMovedAside(const QStringList &names, const QString &aside)
{
    const QString title = QCoreApplication::translate("FontFolderProtection",
                                                      "Your font folder is locked down by your font server");
    const QString message = QCoreApplication::translate("FontFolderProtection",
                                                        "Fonts added outside Typarium were moved to \"%1\": %2")
                                .arg(aside, names.join(QStringLiteral(", ")));
    DesktopNotificationController::sharedController().postNotificationWithTitle(title, message);
}

VLFontFolderProtection::VLFontFolderProtection(QString folder, QString asideFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_asideFolder(std::move(asideFolder))
{
    // Copies arrive in pieces: the folder is looked at once it has been quiet for a moment.
    m_settle.setSingleShot(true);
    // Each further change starts the 400 ms anew, so a long copy is swept after its last change
    // rather than in the middle.
    m_settle.setInterval(400);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_enabled)
            sweep();
    });
}

VLFontFolderProtection::~VLFontFolderProtection() = default;

bool VLFontFolderProtection::isFontFileName(const QString &name)
{
    static const QStringList kExtensions = {
        QStringLiteral("otf"), QStringLiteral("ttf"), QStringLiteral("ttc"), QStringLiteral("otc"),
        QStringLiteral("dfont"), QStringLiteral("pfb"), QStringLiteral("pfa"), QStringLiteral("pfm"),
        QStringLiteral("afm"), QStringLiteral("t1"), QStringLiteral("woff"), QStringLiteral("woff2"),
        QStringLiteral("bdf"), QStringLiteral("pcf"), QStringLiteral("suit"), QStringLiteral("gz")};
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension counts, in either case: "a.pcf.gz" matches through "gz". A dot at
    // position 0 is no extension, so a file called just ".otf" is not a font here.
    return dot > 0 && kExtensions.contains(name.mid(dot + 1).toLower());
}

QStringList VLFontFolderProtection::currentFonts() const
{
    QStringList fonts;
    const QDir root(m_folder);
    // Links are listed as they are, never followed into another folder.
    QDirIterator it(m_folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = root.relativeFilePath(info.filePath());
        // isDir() looks through links, so a link to a folder is passed over, while a link to a
        // file is judged by its own name.
        if (isOurs(relative) || info.isDir())
            continue;
        if (isFontFileName(info.fileName()))
            fonts.append(relative);
    }
    return fonts;
}

void VLFontFolderProtection::watchFolders()
{
    if (!m_watcher)
        return;
    // The list is rebuilt each time because the watcher doesn't descend by itself: a new subfolder
    // has to be added by hand. The test for an empty list avoids Qt's warning about removing no
    // paths.
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    QStringList folders{m_folder};
    const QDir root(m_folder);
    QDirIterator it(m_folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The application's own folder is not watched, so activating fonts inside it doesn't set
        // off sweeps.
        if (!isOurs(root.relativeFilePath(path)) && !it.fileInfo().isSymLink())
            folders.append(path);
    }
    m_watcher->addPaths(folders);
}

void VLFontFolderProtection::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_settle.stop();
        delete m_watcher;
        m_watcher = nullptr;
        // Only the copy in memory goes; the baseline file stays for the next time.
        m_baseline.clear();
        return;
    }
    // A folder that doesn't exist cannot be watched.
    QDir().mkpath(m_folder);
    // A protection that went on before: what arrived since goes aside now.
    const bool kept = readBaseline();
    if (!kept) {
        // At a first protection everything already there is accepted, so nothing the user had is
        // moved.
        const QStringList fonts = currentFonts();
        m_baseline = QSet<QString>(fonts.begin(), fonts.end());
        writeBaseline();
    }
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    watchFolders();
    // A baseline recorded just now has nothing to sweep; one read from disk may, and the timer
    // does it once the caller has returned to the event loop.
    if (kept)
        m_settle.start();
}

// False means there is no earlier baseline and one must be recorded. A file that holds no names is
// still a baseline: an empty set is written as a lone newline, reads back as no lines and answers
// true, so later fonts all count as added.
bool VLFontFolderProtection::readBaseline()
{
    if (m_baselineFile.isEmpty())
        return false;
    QFile file(m_baselineFile);
    if (!QFileInfo(m_baselineFile).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    m_baseline.clear();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        m_baseline.insert(line);
    return true;
}

void VLFontFolderProtection::writeBaseline() const
{
    if (m_baselineFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_baselineFile).path());
    QSaveFile file(m_baselineFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("The font folder protection cannot write \"%s\"", qPrintable(m_baselineFile));
        return;
    }
    QStringList lines(m_baseline.cbegin(), m_baseline.cend());
    // A set has no fixed order; sorting makes the same fonts give the same text.
    lines.sort();
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit())
        qWarning("The font folder protection cannot write \"%s\"", qPrintable(m_baselineFile));
}

// Returns the new paths of the moved fonts, while the signal carries their original file names.
QStringList VLFontFolderProtection::sweep()
{
    QStringList moved;
    if (!m_enabled)
        return moved;
    QStringList names;
    for (const QString &relative : currentFonts()) {
        // The match is by relative path, so a baseline font taken out and put back stays where it
        // is.
        if (m_baseline.contains(relative))
            continue;
        // Made only once there is something to move. A failure ends the loop, since it would hit
        // every other font too.
        if (!QDir().mkpath(m_asideFolder)) {
            qWarning("The font folder protection cannot make \"%s\"", qPrintable(m_asideFolder));
            break;
        }
        const QFileInfo source(QDir(m_folder).filePath(relative));
        // Never over another file: a second font of the same name gets a number.
        const QString base = source.completeBaseName();
        // Only the last extension is split off: a second "My.Font.otf" becomes "My.Font 2.otf".
        const QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
        QString target = QDir(m_asideFolder).filePath(source.fileName());
        // exists() follows links and answers false for a dangling one, so links are tested
        // separately to count that name as taken.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = QDir(m_asideFolder).filePath(QStringLiteral("%1 %2%3").arg(base).arg(n).arg(suffix));
        // QFile::rename() refuses an existing target and copies when the two folders are on
        // different file systems. A font that cannot be moved stays and is tried again at the next
        // sweep.
        if (!QFile::rename(source.filePath(), target)) {
            qWarning("The font folder protection could not move \"%s\" aside", qPrintable(source.filePath()));
            continue;
        }
        moved.append(target);
        names.append(source.fileName());
    }
    // Done even when nothing moved, since the change that led here may have been a new subfolder.
    watchFolders();
    if (!names.isEmpty())
        emit fontsMovedAside(names, m_asideFolder);
    return moved;
}
