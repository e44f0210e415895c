#pragma once

#include "library/librarytypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Font;
class FontFileInfoWrapper;
class UserDefaults;

// What an information window shows, without its widgets: the font list and the shown
// face, stepping through the list, the selected tab and the glyph analyses of the faces.
class InfoWindowState
{
public:
    static const QStringList &tabs(); // "summary", "characters", "detailedPreview", "kerning"
    static constexpr double kMinimumPreviewSize = 1;
    static constexpr double kMaximumPreviewSize = 1000;
    static double clampedPreviewSize(double size);

    explicit InfoWindowState(UserDefaults &defaults) : m_defaults(defaults) {}

    // A new list; a start outside it shows the first face. Empty lists change nothing.
    bool load(const FontList &fonts, int startIndex);
    const FontList &fonts() const { return m_fonts; }
    int position() const { return m_position; }
    FontPtr currentFont() const { return m_fonts.value(m_position); }
    bool canGoNext() const { return m_position + 1 < m_fonts.size(); }
    bool canGoPrevious() const { return m_position > 0; }
    // False when nothing changed.
    bool next();
    bool previous();
    bool select(int index);

    // The user chose a main tab: stored for every window, except while a list is loading.
    void selectTab(const QString &tab);
    QString selectedTab() const { return m_tab; }
    void setLoading(bool loading) { m_loading = loading; }
    bool isLoading() const { return m_loading; }
    // Whether the arrow keys step through the fonts on this tab.
    bool arrowsStepFonts() const;

    // Activation of the shown face. A face still on its server can't be activated here
    // (no server client answers).
    bool canActivateFont() const;
    bool canDeactivateFont() const;
    // Deactivates an active face, activates an inactive one; false when nothing was done.
    bool activateOrDeactivateFont();
    // The face is a local file that exists.
    bool canRevealFile() const;

    // The names of the face's supported languages, sorted; unnamed languages left out.
    static QStringList languageNamesForFont(const Font &font);

    // The analysis of the shown face, computed once and kept by the face's identity; null
    // when the face can't be analysed.
    std::shared_ptr<const FontFileInfoWrapper> analysisForCurrentFont();

private:
    UserDefaults &m_defaults;
    FontList m_fonts;
    int m_position = 0;
    QString m_tab = QStringLiteral("summary");
    bool m_loading = false;
    struct Analysis
    {
        FontPtr font; // held so the key's face can't be replaced by another
        std::shared_ptr<const FontFileInfoWrapper> analysis;
    };
    QHash<const Font *, Analysis> m_analyses;
};
