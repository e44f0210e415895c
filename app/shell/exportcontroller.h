#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class SourceItem;

// What the export sheet decides: which tabs a selection allows, which containers go out
// under which suggested name and structure, and the information text. The sheet reads the
// selection of the list that has the focus into an `ExportSelection` and asks here.
class ExportController
{
public:
    enum Tab { FilesTab = 0, ImagesTab = 1, InformationTab = 2 };
    enum ArchiveType { ZipArchive = 0, DiskImage = 1, Folder = 2 };

    struct ExportSelection
    {
        enum class Focus { SourceList, LibraryList, PreviewTable, Other };
        Focus focus = Focus::Other;
        // The source list's selected item (its type and title), for the source-list focus.
        std::shared_ptr<SourceItem> selectedItem;
        // The fonts whose previews can be exported, and the selected containers.
        QList<FontPtr> fontsForImages;
        FontContainerList containers;
        // The library list's selected rows and the title of the single one.
        int selectedRowCount = 0;
        QString selectedRowTitle;
        // The first selected object lies on a font server that lets this user export fonts.
        bool onServer = false;
        bool serverAllowsExport = false;
    };

    struct Choice
    {
        FontContainerList containers;
        QString suggestedName;
        std::shared_ptr<SourceItem> structureSource;
        bool containsNimbrel = false;
    };

    // The tabs the sheet shows, in order; the information tab always.
    static QList<int> tabsForSelection(const ExportSelection &selection);
    // Whether the keep-structure check box shows.
    static bool showsMaintainStructure(const ExportSelection &selection);
    // The containers of a file or information export and the name the panel suggests.
    static Choice containersToExport(const ExportSelection &selection, bool exportAsFiles,
                                     bool maintainStructure);
    // "Font Information", the containers' information, and the closing lines.
    static QString informationText(const FontContainerList &containers);
    // Writes the information text atomically in UTF-8.
    static bool writeInformation(const FontContainerList &containers, const QString &path);
    // The file extension of an image format code; -1 stands for "previewDragToFinderFormat".
    static QString pathExtensionForImageFormatType(int format);
};
