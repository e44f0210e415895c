// The files of a container: naming them for moving, copying, exporting and deleting,
// following a moved file, and comparing containers and files.
#include "library/fontcontainer.h"

#include "library/engineaccess.h"
#include "additions/dateadditions.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "fontfile/resourcefork.h"
#include "fontfile/type1.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "platform/fontmanager.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Paths cross between QString and the byte strings of the fontfile code only through this pair, so
// both directions use the same file name encoding.
std::string toStd(const QString &text) { return QFile::encodeName(text).toStdString(); }
QString fromStd(const std::string &text) { return QFile::decodeName(text.c_str()); }

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// Cuts at the last dot only: "Foo.Bold.ttf" gives "Foo.Bold". A dot in first position does not
// count, so ".abc" stays whole and never becomes an empty name.
QString baseName(const QString &fileName)
{
    const int dot = fileName.lastIndexOf('.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

// The bytes of the resource fork wherever it lives (xattr, AppleDouble, MacBinary...).
std::vector<uint8_t> forkBytes(const QString &path)
{
    return ResourceForkSource::forPath(toStd(path)).readResourceFork();
}

} // namespace

// Valid only while a shared pointer owns the object; called in a constructor or on a stack object,
// shared_from_this throws.
FontContainerPtr FontContainer::container()
{
    return std::static_pointer_cast<FontContainer>(shared_from_this());
}

// The result can be empty, and callers test for that before they add it to a list.
QString FontContainer::winPostscript_pfmPath() const
{
    return fromStd(Type1::pfmPathFromPfbPath(toStd(_path.toString())));
}

// Names the files by format: one file for an ordinary container, PFB and PFM for Windows
// PostScript, and otherwise the main file plus one file for each face, taken to lie in the same
// folder. Nothing is checked on disk, and faces sharing a file repeat it.
QStringList FontContainer::paths() const
{
    if (!_isMultifile)
        return {_path.toString()};
    if (_format == kFormatPostScriptWin) {
        const QString pfm = winPostscript_pfmPath();
        return pfm.isEmpty() ? QStringList{_path.toString()} : QStringList{_path.toString(), pfm};
    }
    QStringList result{_path.toString()};
    const QString folder = folderOf(result.first());
    for (const FontPtr &font : _fonts)
        result.append(folder + '/' + font->fileName());
    return result;
}

// Differs from paths() in the last case: broken faces are left out, each file appears once, and
// the path comes from the face itself instead of being built from the main folder.
QStringList FontContainer::pathsForWorkingFonts() const
{
    if (!_isMultifile)
        return {_path.toString()};
    if (_format == kFormatPostScriptWin) {
        const QString pfm = winPostscript_pfmPath();
        return pfm.isEmpty() ? QStringList{_path.toString()} : QStringList{_path.toString(), pfm};
    }
    QStringList result{_path.toString()};
    for (const FontPtr &font : _fonts) {
        if (!font->_isBroken() && !result.contains(font->path()))
            result.append(font->path());
    }
    return result;
}

QStringList FontContainer::fileNames() const
{
    if (!_isMultifile)
        return {_mainFilename};
    if (_format == kFormatPostScriptWin) {
        const QString pfm = winPostscript_pfmPath();
        return pfm.isEmpty() ? QStringList{_mainFilename}
                             : QStringList{_mainFilename, QFileInfo(pfm).fileName()};
    }
    QStringList result{_mainFilename};
    for (const FontPtr &font : _fonts)
        result.append(font->fileName());
    return result;
}

// Lists the faces' files alone, without the main file, unlike fileNames(). A container whose faces
// are all broken gives an empty list.
QStringList FontContainer::fileNamesForWorkingFonts() const
{
    QStringList result;
    for (const FontPtr &font : _fonts) {
        if (!font->_isBroken() && !font->fileName().isEmpty())
            result.append(font->fileName());
    }
    return result;
}

// Lists what exists on disk for this container, each file followed at once by its resource fork
// companions. Names that are missing on disk are dropped together with their companions.
QStringList FontContainer::allFilePaths() const
{
    QStringList own = FileManager::makeFullPathsForFiles(
        _isMultifile && _format != kFormatPostScriptWin ? fileNamesForWorkingFonts()
                                                               : QStringList(),
        _path.toString());
    if (_format == kFormatPostScriptWin) {
        const QString pfm = winPostscript_pfmPath();
        if (!pfm.isEmpty())
            own.append(pfm);
    }
    QStringList result;
    for (const QString &file : std::as_const(own)) {
        if (!QFileInfo::exists(file) || result.contains(file))
            continue;
        result.append(file);
        for (const std::string &companion : ResourceForkSource::companionFiles(toStd(file))) {
            const QString path = fromStd(companion);
            if (!result.contains(path))
                result.append(path);
        }
    }
    return result;
}

// Builds the printer file name: up to five characters from the first part of the name and up to
// three from each part that begins with a capital. "HelveticaNeue-BoldItalic" becomes Helve, Neu,
// Bol, Ita, so "HelveNeuBolIta". The hyphen is skipped and uses up no place.
QString FontContainer::fileNameForPSName(const QString &psName)
{
    QString result;
    int limit = 5;
    int taken = 0;
    for (const QChar c : psName) {
        if (c.isUpper()) {
            // The limit drops only once something has been taken, so a capital at the very start
            // still opens a five-character part.
            if (taken > 0)
                limit = 3;
            taken = 0;
        }
        if (taken < limit && (c.isLetterOrNumber() || c == '_')) {
            result.append(c);
            ++taken;
        }
    }
    return result;
}

// Collects names relative to the main file's folder: first the main file, then matching
// neighbours, then the files a move would carry, and last the sidecars of all of these. Since the
// result decides what is deleted, each doubtful case is settled by leaving the file out.
QStringList FontContainer::fileNamesToRemove() const
{
    QStringList result{_mainFilename};
    const QString folder = folderOf(_path.toString());
    bool ok = false;
    const QStringList entries = FileManager::filesInFolder(folder, &ok);
    // Without a folder listing no neighbour can be matched, so only the main file is named.
    if (!ok)
        return result;
    EngineAccess &engine = EngineAccess::current();
    // Files that another container of the library names as its own stay.
    auto ownedByAnother = [&](const QString &path) {
        const FontContainerPtr other = engine.containerForPath(path);
        return other && other.get() != this;
    };
    auto add = [&](const QString &entryPath) {
        const QString name = QFileInfo(entryPath).fileName();
        if (!result.contains(name) && !ownedByAnother(entryPath))
            result.append(name);
    };
    if (_format == kFormatPostScriptMac) {
        for (const FontPtr &font : _fonts) {
            // An outline that a font elsewhere in the library also uses must survive the removal
            // of this suitcase.
            if (font->fileName().isEmpty() || engine.fileIsInUseWithOtherFontThan(*font))
                continue;
            for (const QString &entry : entries) {
                const QString name = QFileInfo(entry).fileName();
                // Matches the outline itself and files that only add a suffix: for "HelveBol" both
                // "HelveBol" and "helvebol.afm" are taken.
                if (isEqualCaseInsensitive(name, font->fileName())
                    || isEqualCaseInsensitive(baseName(name), font->fileName()))
                    add(entry);
            }
        }
    } else {
        // Only metrics and bitmap companions named by the printer-file rule go along; a
        // font file of the same short name is somebody else's.
        static const QStringList kCompanions{"afm", "pfm", "inf", "bmap"};
        const QString shortName = fileNameForPSName(_psName);
        for (const QString &entry : entries) {
            const QFileInfo info(entry);
            if (!shortName.isEmpty() && kCompanions.contains(info.suffix().toLower())
                && isEqualCaseInsensitive(baseName(info.fileName()), shortName))
                add(entry);
        }
    }
    // Whatever a move carries goes too (a Type 1 font's PFM and AFM under its long name), but
    // for a suitcase never an outline file that another suitcase still uses.
    QStringList sharedOutlines;
    if (_format == kFormatPostScriptMac) {
        for (const FontPtr &font : _fonts) {
            if (!font->fileName().isEmpty() && engine.fileIsInUseWithOtherFontThan(*font))
                sharedOutlines.append(font->fileName());
        }
    }
    // allFilePaths knows nothing of sharing, so its entries pass the shared and owned tests again;
    // without them the outlines skipped above would come back in.
    for (const QString &path : allFilePaths()) {
        QString name = QFileInfo(path).fileName();
        if (name.startsWith(QLatin1String("._")))
            name.remove(0, 2); // the AppleDouble sidecar goes or stays with its file
        const bool shared = std::any_of(sharedOutlines.cbegin(), sharedOutlines.cend(),
                                        [&](const QString &outline) {
                                            return isEqualCaseInsensitive(name, outline)
                                                   || isEqualCaseInsensitive(baseName(name),
                                                                             outline);
                                        });
        // Files outside the main folder give a path starting with "../" and are left alone, while
        // one in a subfolder keeps its folder part.
        const QString relative = QDir(folder).relativeFilePath(path);
        if (!shared && !relative.startsWith(QLatin1String("../")) && !result.contains(relative)
            && !ownedByAnother(path))
            result.append(relative);
    }
    // The AppleDouble sidecars of every file that goes.
    for (const QString &name : QStringList(result)) {
        // The loop walks a copy of the list, because result grows inside it and appending would
        // invalidate the iterators.
        for (const std::string &sidecar : ResourceForkSource::sidecarFiles(toStd(folder + '/' + name))) {
            const QString path = fromStd(sidecar);
            const QString relative = QDir(folder).relativeFilePath(path);
            if (!result.contains(relative))
                result.append(relative);
        }
    }
    return result;
}

FontPtr FontContainer::fontWithFullName(const QString &fullName) const
{
    for (const FontPtr &font : _fonts) {
        if (font->fullName() == fullName)
            return font;
    }
    return nullptr;
}

// Compares content, not names. The two Mac formats hold their data in the resource fork, so forks
// are compared there and whole files otherwise. For a PostScript suitcase the outline files beside
// the other copy must match as well.
bool FontContainer::isBytewiseEqualToFontAtPath(const QString &otherPath) const
{
    const bool forked = _format == kFormatTrueTypeMac || _format == kFormatPostScriptMac;
    if (forked) {
        const std::vector<uint8_t> mine = forkBytes(_path.toString());
        // An empty fork counts as unequal; otherwise two files without any fork data would pass as
        // identical.
        if (mine.empty() || mine != forkBytes(otherPath))
            return false;
    } else if (!FileManager::compareFile(otherPath, _path.toString())) {
        return false;
    }
    if (_format != kFormatPostScriptMac)
        return true;
    const QString otherFolder = folderOf(otherPath);
    for (const FontPtr &font : _fonts) {
        const QString candidate = otherFolder + '/' + font->fileName();
        if (!QFileInfo::exists(candidate)) {
            // An outline missing beside the other copy is a difference only if this container has
            // a working one. A face that is already broken here does not count against the match.
            if (!font->_isBroken())
                return false;
            continue;
        }
        if (forkBytes(candidate) != forkBytes(font->path()))
            return false;
    }
    return true;
}

// Moves the container's record, not the file, which must already be at newPath. Database, engine
// index, member, faces, registration and metadata file follow in that order; the old path is kept
// in a local because later steps still need it.
void FontContainer::updatePathTo(const QString &newPath)
{
    if (_isOnServer || newPath == _path.toString())
        return;
    const QString oldPath = _path.toString();
    // ID 0 means there is no row to update. The path is bound as a parameter, so quotes in a file
    // name need no escaping.
    if (_containerID != 0) {
        DBController::sharedController().executeSqlQuery(
            QStringLiteral("UPDATE containers SET path = ? WHERE (containerID = ?);"),
            {newPath, qint64(_containerID)});
    }
    EngineAccess &engine = EngineAccess::current();
    // Runs before _setPath and gets both paths, so the engine can move its entry from the old one.
    // The faces refresh only after _setPath, when the container already holds the new path.
    engine._changeContainer(container(), oldPath, newPath);
    _setPath(newPath);
    for (const FontPtr &font : _fonts)
        font->_refreshPath();
    // The registration for other programs follows the file, or the old link would keep the
    // font (or a dangling link) under the old path.
    if (_isActive) {
        QList<FontManagerError> errors;
        if (!FontManager::sharedManager().changeRegisteredPath(oldPath, newPath, &errors)
            && !_isInSystemFolder) {
            for (const FontManagerError &error : std::as_const(errors))
                qWarning().noquote() << "Cannot activate the moved font" << error.path << error.reason;
            // If the registration cannot follow, the container is set inactive and moved to
            // activation set 0, so its state does not claim an activation that failed. Containers
            // in a system folder are exempt.
            ___setIsActive(false, false);
            engine._moveContainersToActivationSet({container()}, 0);
        }
    }
    // The search metadata file carries the path, so it follows the move.
    if (_containerID != 0)
        _createSpotlightFile();
}

// Returns true only if the file is missing and stays missing. A file found through its alias is
// taken over with updatePathTo and gives false, as do server, cloud and system folder containers,
// for which no search is made.
bool FontContainer::fixPathUsingAliasIfNeeded()
{
    if (_isNimbrel || _isOnServer || _isInSystemFolder || QFileInfo::exists(_path.toString()))
        return false;
    const QString found = DBController::sharedController().pathTraversingAliasForContainer(*this);
    if (found.isEmpty())
        return true;
    updatePathTo(found);
    return false;
}

// This query can change the container: for a missing file outside the system folder it may follow
// the alias and update path, database and registration. A stored broken flag answers at once,
// without touching the disk.
bool FontContainer::isBroken()
{
    if (_isBroken)
        return true;
    if (_isInSystemFolder)
        return !QFileInfo::exists(_path.toString());
    return fixPathUsingAliasIfNeeded();
}

void FontContainer::_refreshImportDate()
{
    if (_isOnServer)
        return;
    // The clock counts seconds since 1970; the subtraction moves the zero point, so a reading of
    // 978307260 is stored as 60. Code that reads or writes addedDate must use the same offset.
    _importDate = quint64(QDateTime::currentSecsSinceEpoch() - 978307200LL);
    if (_containerID != 0) {
        DBController::sharedController().executeSqlQuery(
            QStringLiteral("UPDATE containers SET addedDate = %1 WHERE containerID = %2;")
                .arg(_importDate)
                .arg(_containerID));
    }
}

// Derives the ID from the file name on first use and keeps it: ".abc123.otf" loses its suffix,
// then its leading dot, and gives "abc123". A later change of the file name does not alter a
// cached ID.
QString FontContainer::nimbrelContetnId()
{
    if (!_isNimbrel)
        return {};
    if (_nimbrelContetnId.isEmpty()) {
        QString id = baseName(_mainFilename);
        if (id.startsWith('.'))
            id.remove(0, 1);
        _nimbrelContetnId = id;
    }
    return _nimbrelContetnId;
}

// Tags belong to faces, so a container can speak for them only when it has exactly one. With two
// or more the result is empty, not a merged list; themes and categories follow the same rule.
QString FontContainer::taggingUsagesAsString() const
{
    return _fonts.size() == 1 ? _fonts.constFirst()->taggingUsagesAsString() : QStringLiteral("");
}

QString FontContainer::taggingThemesAsString() const
{
    return _fonts.size() == 1 ? _fonts.constFirst()->taggingThemesAsString() : QStringLiteral("");
}

QString FontContainer::taggingCategoriesAsString() const
{
    return _fonts.size() == 1 ? _fonts.constFirst()->taggingCategoriesAsString() : QStringLiteral("");
}
