/*
 * Switches single faces on and off in the model and looks after each face's platform font, metrics
 * and validity. Switching goes through the face's container: _isEnabled flips at once, while a
 * descriptor for the change is only appended to the caller's list. The platform font sits in the
 * face's Extras under platformFontLock; generateCTFontWithSize() has the container make it when it
 * is first needed. The metrics are measured from that font, at most one attempt per face, and
 * isBroken() relies on them in turn.
 */
#include "library/font.h"

#include "library/engineaccess.h"
#include "library/dbcontroller.h"
#include "library/fontadditions.h"
#include "library/fontcontainer.h"

#include <QFileInfo>

#include <cmath>

// --- Model steps ---

bool Font::activatePermanently(bool permanently, FontContainerSet &containers,
                               FontPtrSet &changedFonts, FontDescriptorList &descriptorsToEnable,
                               FontDescriptorList &descriptorsToDisable,
                               const FontPtrSet &fontsAlsoGettingActivated)
{
    const FontContainerPtr owner = container();
    if (!owner)
        return false;
    const FontPtr self = shared_from_this();
    // An inactive container is activated as a whole, then the unwanted faces are switched off.
    // With four usable, enabled faces, one asked for and one more in fontsAlsoGettingActivated,
    // the remaining two get a descriptor in descriptorsToDisable.
    if (!owner->isActive()) {
        if (!owner->activatePermanently(permanently, containers, changedFonts, descriptorsToEnable,
                                        descriptorsToDisable, fontsAlsoGettingActivated))
            return false;
        if (owner->nonBrokenCount() < 2)
            return true;
        // The whole file gets registered: its faces that were not asked for stay off.
        for (const FontPtr &sibling : owner->fonts()) {
            if (sibling == self || fontsAlsoGettingActivated.count(sibling))
                continue;
            // False for a sibling that is broken or already off, so changedFonts receives only
            // faces whose state really flips.
            if (sibling->_disableByAddingToDescriptors(descriptorsToDisable))
                changedFonts.insert(sibling);
        }
        return true;
    }
    // An earlier face of the same request may already have activated the container with this one
    // enabled. That counts as success; without this test _enableByAddingToDescriptors() would
    // refuse the enabled face and the request would look failed.
    if (_isEnabled && fontsAlsoGettingActivated.count(self))
        return true;
    if (!_enableByAddingToDescriptors(descriptorsToEnable))
        return false;
    changedFonts.insert(self);
    return true;
}

bool Font::deactivateByAddingToSet(FontContainerSet &containers, FontPtrSet &changedFonts,
                                   FontDescriptorList &descriptorsToDisable)
{
    const FontContainerPtr owner = container();
    if (!_isEnabled || !owner || !owner->isActive() || owner->isSystemFont())
        return false;
    // Switching off the only usable or last active face takes the whole file out instead of
    // leaving it active with no face on. Files in the system folder skip this and are handled face
    // by face.
    if (!owner->isInSystemFolder()
        && (owner->nonBrokenCount() == 1 || owner->numberOfActiveFonts() == 1))
        return owner->deactivateByAddingToSet(containers, changedFonts, descriptorsToDisable);
    if (!_disableByAddingToDescriptors(descriptorsToDisable))
        return false;
    changedFonts.insert(shared_from_this());
    return true;
}

// False means nothing was touched: all tests come before the append and the flag.
bool Font::_enableByAddingToDescriptors(FontDescriptorList &descriptorsToEnable)
{
    if (m_isBroken || _isEnabled)
        return false;
    const FontContainerPtr owner = container();
    if (!owner)
        return false;
    descriptorsToEnable.append(
        FontAdditions::fontDescriptorForEnablingOrDisablingWithPath(owner->path(), _psName));
    // Set together with the append, so a second call in the same batch returns false and adds no
    // duplicate descriptor.
    _isEnabled = true;
    return true;
}

bool Font::_disableByAddingToDescriptors(FontDescriptorList &descriptorsToDisable)
{
    if (m_isBroken || !_isEnabled)
        return false;
    const FontContainerPtr owner = container();
    if (!owner)
        return false;
    descriptorsToDisable.append(
        FontAdditions::fontDescriptorForEnablingOrDisablingWithPath(owner->path(), _psName));
    // Stays set when _enableByAddingToDescriptors() turns the face on again.
    _disabledFontSinceStartOfTPX = true;
    _isEnabled = false;
    return true;
}

void Font::_appendStateUpdateToRows(ActivationStateRows &rows) const
{
    // The row as SqlWhereQuery() names it.
    const int disable = isDisabled() ? 1 : 0;
    // A row ID of 0 means none is known, so container ID and PostScript name identify the row
    // instead. The flag comes first in both lists, the key after it.
    if (_rowID != 0)
        rows.facesByRowID.append(QVariantList{disable, qint64(_rowID)});
    else
        rows.facesByName.append(QVariantList{disable, qint64(containerID()), _psName});
}

// --- Platform font ---

bool Font::_hasCTFont() const
{
    // Asking must not create the Extras: a face without them simply has no platform font.
    Extras *more = extrasIfMade();
    if (!more)
        return false;
    std::lock_guard guard(more->platformFontLock);
    return more->ctFontRef.isValid();
}

bool Font::_hasCGFont() const
{
    Extras *more = extrasIfMade();
    if (!more)
        return false;
    std::lock_guard guard(more->platformFontLock);
    return !more->cgFontData.isEmpty();
}

void Font::_setCTFont(const QRawFont &font)
{
    if (!font.isValid())
        return;
    Extras &more = extras();
    std::lock_guard guard(more.platformFontLock);
    // The first font stays: callers may already hold it.
    if (!more.ctFontRef.isValid())
        more.ctFontRef = font;
}

// Keeps the data only if a valid font could be made from it, and ignores it when the face already
// has a font.
void Font::_setCGFont(const QByteArray &fontData)
{
    if (fontData.isEmpty())
        return;
    Extras &more = extras();
    std::lock_guard guard(more.platformFontLock);
    if (more.ctFontRef.isValid())
        return;
    const QRawFont made = FontManager::rawFontFromData(fontData, 0);
    if (!made.isValid())
        return;
    more.ctFontRef = made;
    more.cgFontData = fontData;
}

void Font::_resetCTFontBecauseDisabled()
{
    if (Extras *more = extrasIfMade()) {
        std::lock_guard guard(more->platformFontLock);
        more->ctFontRef = QRawFont();
    }
    // The lock ended with the block above, so the container is called without it.
    if (const FontContainerPtr owner = container())
        owner->_resetTriedToGenerateCTFontsForFonts();
}

// Size 0 gives the stored font as it is, any other value a copy at that pixel size. On failure the
// result is an invalid QRawFont, so callers must test isValid().
QRawFont Font::generateCTFontWithSize(double size)
{
    const FontContainerPtr owner = container();
    if (!_hasCTFont() && owner)
        owner->_generateCTFontsForFonts();
    if (!_hasCTFont())
        return {};
    if (!QFileInfo::exists(path())) {
        _resetCTFontBecauseDisabled();
        return {};
    }
    // Locked only now because _resetCTFontBecauseDisabled() above takes the same lock itself.
    Extras &more = extras();
    std::lock_guard guard(more.platformFontLock);
    if (size == 0)
        return more.ctFontRef;
    QRawFont copy = more.ctFontRef;
    copy.setPixelSize(size);
    return copy;
}

bool Font::isEqualToCTFontRef(const QRawFont &font) const
{
    if (!font.isValid())
        return false;
    const FontContainerPtr owner = container();
    // Names are compared only where the font could belong to another face: a container of two or
    // more, or a font made from the face's own data.
    if (_hasCGFont() || (owner && owner->count() >= 2)) {
        const QString psName = FontAdditions::postScriptNameOfRawFont(font);
        if (psName.isEmpty())
            return false;
        const auto stripped = [](QString name) {
            return name.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        };
        // Hyphens and spaces do not count: "Foo-Bold" and "Foo Bold" both become "FooBold". If the
        // names still differ, an exact match of the full names decides.
        if (psName != _psName && stripped(psName) != stripped(_psName)) {
            const QString fullName = FontAdditions::fullNameOfRawFont(font);
            if (fullName.isEmpty() || fullName != _fullName)
                return false;
        }
    }
    // The face's platform fonts are made from its container's file (or its own data) only,
    // so the file test of a font that names no other file holds.
    return true;
}

// --- Metrics ---

bool Font::needsAscenderAndDescenderUpdate() const
{
    return !_didUpdateAscenderAndDescender && m_ascender == 0 && m_descender == 0;
}

void Font::updateAscenderAndDescender()
{
    if (_didUpdateAscenderAndDescender)
        return;
    // Set before measuring, so a face whose font cannot be made is not tried again on every call.
    _didUpdateAscenderAndDescender = true;
    // Measured at 1000 pixels and divided by 1000, the metrics become fractions of the font size:
    // an ascent of 800 is stored as 0.8.
    const QRawFont font = generateCTFontWithSize(1000);
    if (font.isValid())
        _updateAscender(font.ascent() / 1000.0, font.descent() / 1000.0);
}

void Font::_updateAscender(double ascender, double descender)
{
    // A pair this close to zero counts as no measurement and leaves the earlier values alone.
    if (std::fabs(ascender) < 0.01 && std::fabs(descender) < 0.01)
        return;
    // Small differences reach the members but not the database: 0.800 to 0.805 writes nothing,
    // 0.80 to 0.82 updates the row.
    const bool changed = std::fabs(m_ascender - ascender) > 0.01
                         || std::fabs(m_descender - descender) > 0.01;
    m_ascender = ascender;
    m_descender = descender;
    if (changed && !isOnServer()) {
        DBController::sharedController().executeSqlQuery(
            QStringLiteral("UPDATE fonts SET ascender = %1, descender = %2 WHERE %3;\n")
                .arg(ascender, 0, 'f', 6)
                .arg(descender, 0, 'f', 6)
                .arg(SqlWhereQuery()));
    }
}

double Font::fontSizeForHeight(double height, double scalingFactor)
{
    if (m_ascender == 0 && m_descender == 0 && !m_isBroken && !_didUpdateAscenderAndDescender)
        updateAscenderAndDescender();
    const double line = m_ascender + m_descender;
    // Without metrics the height comes back unchanged, with scalingFactor not applied. Otherwise
    // height 100, factor 1 and metrics 0.9 and 0.3 give 100 / 1.2, rounded down to 83.
    if (line == 0)
        return height;
    return std::floor(height * scalingFactor / line);
}

// --- Validity ---

bool Font::isBroken()
{
    if (m_isBroken)
        return true;
    const FontContainerPtr owner = container();
    // Tested before the metrics, since measuring a font that is not downloaded yet would use up
    // its single attempt.
    if (owner && owner->isOnServer() && owner->isNotDownloadedFromServer())
        return true;
    if (m_ascender == 0 && m_descender == 0 && !_didUpdateAscenderAndDescender) {
        updateAscenderAndDescender();
        if (m_ascender == 0 && m_descender == 0)
            return true;
    }
    return !QFileInfo::exists(path());
}

// True means the face has no container or has just been prepared for removal. False means it
// stays, because its container is on the server or the engine still lists the face.
bool Font::checkForValidContainer()
{
    const FontContainerPtr owner = container();
    if (!owner)
        return true;
    if (owner->isOnServer())
        return false;
    if (EngineAccess::current().fontsContainFont(shared_from_this()))
        return false;
    _prepareForRemove();
    return true;
}
