/*
 * Turns a container on and off in the model and answers what follows from that state. The
 * activation steps set the flags and fill the caller's collections, which name the files and faces
 * that changed; afterwards _appendStateUpdateToRows turns the resulting state into database rows.
 * Each change of the active flag passes through setActiveFlag, which also advances a counter
 * shared by all containers, so that lists can notice stale states. Platform fonts are made
 * separately and once per container, under a lock, until the tried flags are reset.
 */
#include "library/fontcontainer.h"

#include "additions/coloradditions.h"
#include "additions/dateadditions.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "fontfile/purefontcontroller.h"
#include "library/fontadditions.h"
#include "library/dbcontroller.h"
#include "library/font.h"

#include <QFileInfo>

namespace {

// Becomes -1 when cast to qint64, the same value activationCount() gives for files in system
// folders.
constexpr quint64 kAllBits = ~quint64(0);

} // namespace

// --- Activation questions ---

int FontContainer::numberOfActiveFonts() const
{
    // Deactivating a file outside the system folders leaves the faces' own flags alone, so they
    // count only while the container is active.
    if (!_isActive)
        return 0;
    int active = 0;
    for (const FontPtr &font : _fonts)
        active += font->isActive() ? 1 : 0;
    return active;
}

bool FontContainer::canDeactivateNonSystemFont() const
{
    return _isActive && !_isSystemFont && !_isInSystemFolder && !isWebFont();
}

bool FontContainer::needsAscenderAndDescenderUpdate() const
{
    for (const FontPtr &font : _fonts)
        if (!font->_isBroken() && font->needsAscenderAndDescenderUpdate())
            return true;
    return false;
}

// --- Model steps ---

bool FontContainer::activatePermanently(bool permanently, FontContainerSet &containers,
                                        FontPtrSet &changedFonts,
                                        FontDescriptorList &descriptorsToEnable,
                                        FontDescriptorList &, const FontPtrSet &)
{
    // fontconfig cannot load web fonts as they stand. Type 1 programs (format 9) it serves
    // like any other font, the metrics file beside them linked along.
    if (isWebFont() || !QFileInfo::exists(_path.toString()))
        return false;
    // An active container gets this far only when some of its faces are off. Its file needs no
    // second registration, so it is not added to containers; the faces go through descriptors
    // instead.
    if (_isActive) {
        if (stateForContainerActivity() == ContainerActivityStateActive)
            return false;
        for (const FontPtr &font : std::as_const(_fonts))
            if (font->_enableByAddingToDescriptors(descriptorsToEnable))
                changedFonts.insert(font);
    } else {
        if (_format == kFormatPostScriptMac)
            FileManager::makeFileVisible(_path.toString());
        containers.insert(std::static_pointer_cast<FontContainer>(shared_from_this()));
        for (const FontPtr &font : std::as_const(_fonts))
            font->___setEnabled(true);
    }
    // Server fonts are always activated for the session.
    _isActivePermanently = _isInSystemFolder || (permanently && !_isOnServer);
    // Permanence is stored before this, because isActivePermanently() combines both flags and
    // other threads may read them as soon as the container turns active.
    setActiveFlag(true);
    return true;
}

bool FontContainer::deactivateByAddingToSet(FontContainerSet &containers, FontPtrSet &changedFonts,
                                            FontDescriptorList &descriptorsToDisable)
{
    if (!_isActive || _isSystemFont || isWebFont())
        return false;
    // Outside the system folders the whole file is handed over, and neither changedFonts nor the
    // descriptors are touched.
    if (!_isInSystemFolder) {
        containers.insert(std::static_pointer_cast<FontContainer>(shared_from_this()));
        if (_format == kFormatPostScriptMac && _isOnServer)
            FileManager::makeFileInvisible(_path.toString());
        setActiveFlag(false);
        return true;
    }
    // A file of a system folder cannot be unregistered: its faces are switched off instead.
    for (const FontPtr &font : std::as_const(_fonts))
        if (font->_disableByAddingToDescriptors(descriptorsToDisable))
            changedFonts.insert(font);
    // The container counts as inactive even if some faces reported no change.
    setActiveFlag(false);
    return true;
}

namespace {
std::atomic<quint64> g_stateStamp{0};
} // namespace

quint64 FontContainer::stateStamp()
{
    return g_stateStamp.load(std::memory_order_acquire);
}

void FontContainer::setActiveFlag(bool active)
{
    // The flag is stored before the stamp advances: a thread that reads the new stamp also sees
    // the new flag. A list made at stamp 7 finds 8 after one change and knows it is stale. Setting
    // the same value again advances the stamp too, which costs a refresh at most.
    _isActive = active;
    g_stateStamp.fetch_add(1, std::memory_order_release);
}

void FontContainer::___setIsActive(bool active, bool permanently)
{
    // Sets flags alone: no face, file or descriptor is touched. Permanence cannot outlast
    // activity, so (false, true) stores false for both.
    setActiveFlag(active);
    _isActivePermanently = active && permanently;
    if (_isNimbrel)
        _isNimbrelAvailable = active;
}

void FontContainer::___increaseActivationCountAndSetLastActivationDate(quint64 date)
{
    // An active container whose zero count was read through activationCount() already holds 1, so
    // this makes it 2.
    ++_activationCount;
    _lastActivated = date;
}

void FontContainer::_appendStateUpdateToRows(ActivationStateRows &rows) const
{
    // A library container active just for the session is stored as 0, while an active server
    // container is stored as 1 although its activation is never permanent.
    const bool activate = _isOnServer ? _isActive.load() : isActivePermanently();
    rows.containers.append(QVariantList{activate ? 1 : 0, qint64(_activationCount.load()),
                            qint64(_lastActivated.load()), qint64(_containerID)});
    // For a permanently active container one entry with its id stands for all faces; otherwise
    // each face writes its own state.
    if (!isActivePermanently()) {
        for (const FontPtr &font : _fonts)
            font->_appendStateUpdateToRows(rows);
    } else {
        rows.allFacesEnabled.append(QVariantList{qint64(_containerID)});
    }
}

// --- Platform fonts ---

QByteArray FontContainer::_fontDataToCreateCGFont() const
{
    // Windows PostScript and SVG fonts have no sfnt data of their own: the web preview's
    // conversion of the first face gives it.
    if (_format == kFormatPostScriptWin || _format == kFormatSVG)
        return _fonts.isEmpty() ? QByteArray() : _fonts.constFirst()->fontDataForWebPreview();
    PureFontController &reader = PureFontController::sharedController();
    std::optional<fontfile::Bytes> data;
    if (_format == kFormatWOFF)
        data = reader.fontDataFromWOFF(_path.toString().toStdString());
    else if (_format == kFormatEOT)
        data = reader.sfntFontData(_path.toString().toStdString(), std::string());
    // Formats other than WOFF and EOT leave data unset and end here as well.
    if (!data || data->empty())
        return {};
    // This constructor copies the bytes, which is needed because data is gone after the return.
    return QByteArray(reinterpret_cast<const char *>(data->data()), qsizetype(data->size()));
}

void FontContainer::_activateLocalWithURL(const QString &path)
{
    if (_isActivatedLocal || (_format >= kFormatPostScriptWin && _format <= kFormatSVG))
        return;
    // Marked before the attempt, so a failed registration is not repeated until
    // _resetTriedToGenerateCTFontsForFonts clears the mark.
    _isActivatedLocal = true;
    const QStringList files{path.isEmpty() ? _path.toString() : path};
    FontManager &manager = FontManager::sharedManager();
    // After a failure the files are unregistered and registered once more; the second result is
    // not looked at.
    if (!manager.registerFontsForFiles(files, FontManagerScope::Process)) {
        manager.unregisterFontsForFiles(files, FontManagerScope::Process);
        manager.registerFontsForFiles(files, FontManagerScope::Process);
    }
}

void FontContainer::_resetTriedToGenerateCTFontsForFonts()
{
    // Both marks fall together, so the next generation registers the file again before making
    // fonts from it. The lock keeps this from happening in the middle of a running generation.
    std::lock_guard guard(platformFontsLock());
    _isActivatedLocal = false;
    _triedToGenerateCTFontsForFonts = false;
}

void FontContainer::_generateCTFontsForFonts()
{
    // Tested before the tried mark is set: a server container whose file is still to come can be
    // asked again later.
    if (_isBroken || isBroken() || (_isOnServer && isNotDownloadedFromServer()))
        return;
    // A second thread waits here, then finds the mark set and returns with the first one's work
    // done. Other containers may share this mutex, so nothing called below may take another
    // container's lock.
    std::lock_guard guard(platformFontsLock());
    if (_triedToGenerateCTFontsForFonts)
        return;
    _triedToGenerateCTFontsForFonts = true;
    if (_format < kFormatPostScriptWin || _format > kFormatSVG) {
        _activateLocalWithURL(_path.toString());
        for (const FontPtr &font : std::as_const(_fonts)) {
            if (font->_hasCTFont() || font->_isBroken())
                continue;
            font->_setCTFont(FontAdditions::fontWithFont(font, _path.toString(), 0));
        }
        return;
    }
    // The data describes a single font, so it can serve only a container with exactly one face.
    if (_fonts.size() != 1 || _fonts.constFirst()->_hasCTFont() || _fonts.constFirst()->_isBroken())
        return;
    const QByteArray data = _fontDataToCreateCGFont();
    if (!data.isEmpty())
        _fonts.constFirst()->_setCGFont(data);
}

// --- User data and server state ---

void FontContainer::setLabelColorID(int labelColorID, QString *appendToQuery)
{
    // Only the faces are written here; the container's own _labelColorID stays as it is.
    for (const FontPtr &font : std::as_const(_fonts))
        font->setLabelColorID(labelColorID, appendToQuery);
}

LabelColor FontContainer::labelColor() const
{
    return colorForLabelColorID(_labelColorID);
}

qint64 FontContainer::lastActivated() const
{
    return _isInSystemFolder ? qint64(kAllBits) : qint64(_lastActivated);
}

qint64 FontContainer::truncatedLastActivated() const
{
    // Cuts the seconds down to the start of the day: 200000 / 86400 is 2, giving 172800.
    return _isInSystemFolder ? qint64(kAllBits) : qint64((_lastActivated / 86400) * 86400);
}

QString FontContainer::lastActivatedAsString() const
{
    if (_isInSystemFolder)
        return localizedString("by System");
    if (_lastActivated == 0 && _isActive)
        return localizedString("Unknown");
    return descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate(_lastActivated);
}

qint64 FontContainer::activationCount() const
{
    if (_isInSystemFolder)
        return -1;
    // The correction is stored, not just returned, so a state row appended later carries 1 as
    // well.
    if (_isActive && _activationCount == 0)
        _activationCount = 1;
    return _activationCount;
}

QString FontContainer::activationCountAsString() const
{
    if (_isInSystemFolder)
        return localizedString("by System");
    const qint64 count = activationCount();
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? localizedString("Time")
                                                             : localizedString("Times"));
}

bool FontContainer::isNotDownloadedFromServerAndCanNotDownload() const
{
    if (!_isOnServer)
        return false;
    // With nothing but the server's record known, the disk is not consulted.
    if (_infoIsFromServerAndNotFromImport)
        return _canOnlyPreviewButNotDownload;
    if (QFileInfo::exists(_path.toString()))
        return false;
    return _canOnlyPreviewButNotDownload;
}

bool FontContainer::isDownloadedFromServer() const
{
    return _isOnServer && !_infoIsFromServerAndNotFromImport && QFileInfo::exists(_path.toString());
}
