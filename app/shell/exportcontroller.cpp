/*
 * Answers the export sheet's questions from a snapshot of the selection and writes the plain
 * information file. The functions are static and keep no state, so the results depend on the
 * arguments, the localization, the configuration and, for one image format code, a user setting.
 * The sheet's tabs come from the kind and condition of the selected fonts. A separate step filters
 * the containers, picks a suggested name and, if wanted, names the source item whose structure is
 * kept.
 */
#include "shell/exportcontroller.h"

#include "additions/configuration.h"
#include "additions/localization.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/sourceitem.h"
#include "additions/userdefaults.h"

#include <QSaveFile>

namespace {

// Source items whose structure an export can keep: set, folder, smart set; a font server
// only as the structure source.
bool isSetLike(int type)
{
    return type == 7 || type == 8 || type == 6;
}

} // namespace

bool ExportController::showsMaintainStructure(const ExportSelection &selection)
{
    return selection.focus == ExportSelection::Focus::SourceList && selection.selectedItem
           && isSetLike(selection.selectedItem->type());
}

// Builds the list in fixed order: files, images, information. For a library selection of one
// broken and one streaming font, the broken one is passed over and the other allows images only,
// so the result is images and information.
QList<int> ExportController::tabsForSelection(const ExportSelection &selection)
{
    bool files = false;
    bool images = false;
    const bool anything = selection.focus == ExportSelection::Focus::SourceList
                              ? !selection.containers.isEmpty()
                              : !selection.fontsForImages.isEmpty() || !selection.containers.isEmpty();
    if (anything) {
        // For a server selection the two flags decide alone; the fonts themselves are not
        // examined.
        if (selection.onServer) {
            images = true;
            files = selection.serverAllowsExport;
        } else {
            // Judged by what is not broken: streaming fonts give pictures but no files.
            bool sawUsable = false;
            bool sawOrdinary = false;
            const auto look = [&](bool broken, bool nimbrel) {
                if (broken)
                    return;
                sawUsable = true;
                sawOrdinary = sawOrdinary || !nimbrel;
            };
            for (const FontContainerPtr &container : selection.containers)
                look(container->isBroken(), container->isNimbrel());
            for (const FontPtr &font : selection.fontsForImages)
                look(font->isBroken(), font->isNimbrel());
            images = sawUsable;
            files = sawOrdinary;
        }
    }
    QList<int> tabs;
    if (files)
        tabs << FilesTab;
    if (images)
        tabs << ImagesTab;
    tabs << InformationTab;
    return tabs;
}

// The name is settled from weakest to strongest: "Untitled", the full name of a sole container,
// then the title of the source item or of the single library row. The structure source stays null
// unless the source list has the focus and the item's type qualifies.
ExportController::Choice ExportController::containersToExport(const ExportSelection &selection,
                                                              bool exportAsFiles,
                                                              bool maintainStructure)
{
    Choice choice;
    choice.suggestedName = localizedString("Untitled");
    for (const FontContainerPtr &container : selection.containers) {
        if (!container)
            continue;
        // Streaming fonts have no files to hand out, so a file export leaves them out and sets the
        // flag for the caller; an information export keeps them.
        if (exportAsFiles && container->isNimbrel()) {
            choice.containsNimbrel = true;
            continue;
        }
        choice.containers.append(container);
    }
    // Counted after the filtering: with two containers selected and one left out, the remaining
    // one gives the name.
    if (choice.containers.size() == 1)
        choice.suggestedName = choice.containers.first()->fullName();
    if (selection.focus == ExportSelection::Focus::SourceList && selection.selectedItem) {
        choice.suggestedName = selection.selectedItem->title();
        const int type = selection.selectedItem->type();
        if (maintainStructure && (isSetLike(type) || type == 101))
            choice.structureSource = selection.selectedItem;
    } else if (selection.focus == ExportSelection::Focus::LibraryList && choice.containers.size() >= 2
               && selection.selectedRowCount == 1) {
        choice.suggestedName = selection.selectedRowTitle;
    }
    // A leading dot would make the file hidden on Linux, so "..Fonts" becomes "Fonts". A title
    // made only of dots ends up empty.
    while (choice.suggestedName.startsWith(u'.'))
        choice.suggestedName.remove(0, 1);
    return choice;
}

// Each container is dereferenced unchecked, so the list must hold no null entries;
// containersToExport has already removed them from its result.
QString ExportController::informationText(const FontContainerList &containers)
{
    QString text = localizedString("Font Information") + QStringLiteral("\n\n\n");
    for (const FontContainerPtr &container : containers)
        text += container->fullInfo() + u'\n';
    text += localizedString("Generated with Typarium") + u'\n'
            + Configuration::stringForKey(QStringLiteral("ProductURL"));
    return text;
}

bool ExportController::writeInformation(const FontContainerList &containers, const QString &path)
{
    QSaveFile file(path);
    const QByteArray data = informationText(containers).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target on commit. A failed open or a
    // short write ends the chain before that, so an existing file at the path stays as it was.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QString ExportController::pathExtensionForImageFormatType(int format)
{
    // The stored setting goes through the same switch: with 2 stored, -1 gives "pdf". An unknown
    // code, passed or stored, gives an empty string.
    if (format == -1)
        format = int(UserDefaults::standardUserDefaults().integerForKey(
            QStringLiteral("previewDragToFinderFormat")));
    switch (format) {
    case 0: return QStringLiteral("tiff");
    case 1: return QStringLiteral("gif");
    case 2: return QStringLiteral("pdf");
    case 3: return QStringLiteral("jpg");
    case 4: return QStringLiteral("png");
    default: return {};
    }
}
