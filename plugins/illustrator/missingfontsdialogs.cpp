/*
 * Runs one of two missing-fonts dialogs modally and hands the chosen replacements back to the
 * caller. Both runners have the same signature, so either can be passed to the plug-in as its
 * dialog.
 */
#include "missingfontsdialogs.h"

#include "tpxdialog.h"
#include "translations.h"
#include "typariumdialog.h"

#include <QCoreApplication>
#include <QLocale>

namespace TPX::Illustrator {

bool runMissingFontsDialog(TPXFontList &fonts, IIllustratorHost *host, ReplacementMap &replacements)
{
    Photoshop::TPXDialog dialog;
    dialog.setModal(true);
    dialog.setFontData(fonts);
    // The replace dialog offers the host's fonts; the host finds them again by name.
    TPXFontList offered;
    if (host)
        for (const std::string &name : host->fontNames()) {
            auto record = std::make_shared<TPXFontInfo>();
            // The name is cut to 999 bytes; only the name is filled in, the record's other fields
            // keep their defaults.
            record->font.psName = name.substr(0, 999);
            offered.push_back(record);
        }
    dialog.setReplacementFonts(offered);
    dialog.setErrorSink([host](const std::string &line) {
        if (host)
            host->report(line);
    });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // After a cancel the caller's map stays as it was.
    if (accepted)
        replacements = dialog.replacements();
    return accepted;
}

bool runLegacyMissingFontsDialog(TPXFontList &fonts, IIllustratorHost *host, ReplacementMap &replacements)
{
    TypariumDialog dialog(fonts, host);
    dialog.setModal(true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        replacements = dialog.replacements();
    return accepted;
}

void installDialogTranslation()
{
    static Photoshop::PluginTranslator *translator = nullptr;
    // A call before the application object exists does nothing and leaves the pointer null, so a
    // later call can still install the translator.
    if (translator || !QCoreApplication::instance())
        return;
    // Only the language part is passed on: "de_DE" becomes "de".
    translator = new Photoshop::PluginTranslator(QLocale::system().name().section(QLatin1Char('_'), 0, 0));
    QCoreApplication::installTranslator(translator);
}

} // namespace TPX::Illustrator
