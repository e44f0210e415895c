/*
 * Tracks the font list, the shown position and the chosen tab of one information window, and
 * answers what can be done with the shown face. Stepping and selecting change only the position.
 * The analysis, activation and file queries start from currentFont() at the time of the call, so
 * they follow the position without being told. Analyses stay cached across load(), so returning to
 * an earlier list finds them again.
 */
#include "inspect/infowindowstate.h"

#include "activation/fontcontroller.h"
#include "fontfile/fontfilefunctions.h"
#include "library/facecharacters.h"
#include "library/font.h"
#include "library/fontlanguagecontroller.h"
#include "additions/userdefaults.h"

#include "inspect/infowindowmanager.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

const QStringList &InfoWindowState::tabs()
{
    static const QStringList kTabs{QStringLiteral("summary"), QStringLiteral("characters"),
                                   QStringLiteral("detailedPreview"), QStringLiteral("kerning")};
    return kTabs;
}

double InfoWindowState::clampedPreviewSize(double size)
{
    // std::clamp would pass NaN through, since its comparisons are false for it. Infinity ends at
    // the minimum too, not the maximum.
    if (!std::isfinite(size))
        return kMinimumPreviewSize;
    return std::clamp(size, kMinimumPreviewSize, kMaximumPreviewSize);
}

bool InfoWindowState::load(const FontList &fonts, int startIndex)
{
    if (fonts.isEmpty())
        return false;
    m_fonts = fonts;
    m_position = startIndex < 0 || startIndex >= fonts.size() ? 0 : startIndex;
    return true;
}

bool InfoWindowState::next()
{
    if (!canGoNext())
        return false;
    ++m_position;
    return true;
}

bool InfoWindowState::previous()
{
    if (!canGoPrevious())
        return false;
    --m_position;
    return true;
}

bool InfoWindowState::select(int index)
{
    if (index < 0 || index >= m_fonts.size() || index == m_position)
        return false;
    m_position = index;
    return true;
}

void InfoWindowState::selectTab(const QString &tab)
{
    if (!tabs().contains(tab))
        return;
    m_tab = tab;
    // While a list loads, or with no font shown, the tab changes here but the stored choice stays
    // as it was.
    if (!m_loading && currentFont())
        m_defaults.setString(tab, InfoWindowManager::selectedTabKey());
}

bool InfoWindowState::arrowsStepFonts() const
{
    return m_tab != QLatin1String("characters") && m_tab != QLatin1String("kerning");
}

std::shared_ptr<const FontFileInfoWrapper> InfoWindowState::analysisForCurrentFont()
{
    const FontPtr font = currentFont();
    if (!font || font->_isBroken())
        return nullptr;
    auto found = m_analyses.find(font.get());
    // The key is a bare address, so the held pointer is compared as well before an entry is
    // trusted.
    if (found != m_analyses.end() && found->font == font)
        return found->analysis;
    std::shared_ptr<const FontFileInfoWrapper> analysis =
        FontFileFunctions::sharedFunctions().infoWrapperForFont(
            FaceCharacters::analysisFace(*font), true);
    // Stored even when the result is null, so a face that yields no analysis is not tried again on
    // each call.
    m_analyses.insert(font.get(), Analysis{font, analysis});
    return analysis;
}

bool InfoWindowState::canActivateFont() const
{
    const FontPtr font = currentFont();
    return font && !font->isActive() && !font->_isBroken() && !font->isNotDownloadedFromServer();
}

bool InfoWindowState::canDeactivateFont() const
{
    const FontPtr font = currentFont();
    return font && font->isActive() && !font->_isBroken() && !font->isSystemFont();
}

bool InfoWindowState::activateOrDeactivateFont()
{
    const FontPtr font = currentFont();
    // At most one branch applies, as one needs an active face and the other an inactive one.
    // Deactivation reports true without a result to check, while activation passes on the
    // controller's answer.
    if (canDeactivateFont()) {
        FontController::sharedController().deactivateContainers({ActivationObject(font)}, true);
        return true;
    }
    if (canActivateFont())
        return FontController::sharedController().activateContainers({ActivationObject(font)}, true);
    return false;
}

bool InfoWindowState::canRevealFile() const
{
    const FontPtr font = currentFont();
    return font && !font->isNimbrel() && !font->isOnServer() && !font->path().isEmpty()
        && QFileInfo::exists(font->path());
}

QStringList InfoWindowState::languageNamesForFont(const Font &font)
{
    const FontLanguageController &languages = FontLanguageController::sharedController();
    QStringList names;
    for (int id : font.supportedLanguageIds())
        if (const QString name = languages.nameForLanguageId(id); !name.isEmpty())
            names.append(name);
    // Plain QString order compares code units, so capitals sort before small letters whatever the
    // locale.
    std::sort(names.begin(), names.end());
    return names;
}
