#pragma once

// The fonts of the document being handled: read from the host, exchanged with the
// application, counted, and kept for the dialogs.
#include "tpxfontinfo.h"

#include <map>
#include <string>

namespace TPX::ID {
class IDocument;
}

namespace TPX {

class IDFontSuite
{
public:
    static IDFontSuite &getFontSuite(bool reset);

    // One rescan of the host's fonts; observers of the font manager hear of a change.
    void UpdateFontSystem();

    static TPXFontList ScanDocument(ID::IDocument *document);
    static void applyFontType(TPXFontInfo &record, int hostTechnology, bool openType);
    // 0 when the application runs, is recent enough and speaks protocol 2.0 or later.
    static int basicTpxChecks();
    // The font request; the answers land in the list's records. The reply's showWindow.
    // `activate` only for the document being opened; refreshes ask for states.
    static bool syncFontsWithTpx(TPXFontList &list, bool activate);
    static int getNumMissingFonts(const TPXFontList &list, bool strict);
    static int getNumFontsNotInstalled(const TPXFontList &list);
    static TPXFontList getMissingFonts(const TPXFontList &list, bool strict);
    static void activateAll(const TPXFontList &list);
    static void showInfo(const TPXFontList &list);
    static void buyFonts(const TPXFontList &list);
    // Sets every run of the old font (by PostScript name) in the new one.
    static void replaceFont(ID::IDocument *document, const std::string &oldName, const std::string &newName);
    // Several replacements in one walk over the stories.
    static void replaceFonts(ID::IDocument *document, const std::map<std::string, std::string> &replacements);

    const TPXFontList &fontList() const { return m_fontList; }
    void setFontList(const TPXFontList &list) { m_fontList = list; }
    ID::IDocument *document() const { return m_document; }
    void setDocument(ID::IDocument *document) { m_document = document; }

private:
    TPXFontList m_fontList;
    ID::IDocument *m_document = nullptr;
};

} // namespace TPX
