#pragma once

#include "library/librarytypes.h"

#include <QObject>
#include <QStringList>

#include <functional>

class LibraryController;
class SourcesController;

// Files handed to the application (command line, a second start, the file manager): what
// the list is, and the import into new sets.

// Lower-cased extensions of documents that are scanned for the fonts they use.
bool isDocumentExtension(const QString &extension);
// Exactly one path with a document extension.
bool isDocumentList(const QStringList &paths);

struct OpenFilesState
{
    bool isStartingUp = false;
    bool hasQueuedList = false;
    bool serversShowLibrary = true;
    bool serversDisableImport = false;
    bool sheetAttached = false;
    int selectedType = -1;
};

enum class OpenFilesAction {
    Queue,                 // kept until start-up ends
    Drop,                  // a second list during start-up: beep
    Refuse,                // hidden library or an attached sheet: beep
    RefuseImportForbidden, // alert
    ImportConfiguration,   // "tpxconfig", "tpx"
    LoadBackup,            // "tpxbackup"
    ImportPrintTemplate,   // "tpxprinttempl"
    Import,
};

struct OpenFilesDecision
{
    OpenFilesAction action = OpenFilesAction::Refuse;
    bool isDocument = false;
    // A server item is selected whose imports go to the local library.
    bool selectLibraryFirst = false;
};

OpenFilesDecision decideOpenFiles(const QStringList &paths, const OpenFilesState &state);

// Import kinds of importFontsToNewSet.
enum ImportKind { ImportIntoLibrary = 0, ImportIntoNewSets = 1, ImportIntoSelectedItem = 2 };

// Runs the decisions on the main thread against the source list and the font list.
class DocumentOpener : public QObject
{
    Q_OBJECT
public:
    explicit DocumentOpener(QObject *parent = nullptr);

    // The lists of the main window; without them files are queued as during start-up.
    void setLists(SourcesController *sources, LibraryController *library);
    void setSheetAttached(std::function<bool()> sheetAttached)
    {
        m_sheetAttached = std::move(sheetAttached);
    }
    // Windows that take over some kinds of file; a kind without one is refused with an alert.
    std::function<void(const QString &)> importConfiguration;
    std::function<void(const QString &)> loadBackup;
    std::function<void(const QString &)> importPrintTemplate;
    std::function<void(const QStringList &)> scanDocuments;

    // The entry of the file manager, a second start and the command line.
    void openFiles(const QStringList &paths);
    // Start-up ended: the queued list is opened as if it had just come.
    void startupDone();
    QStringList queuedFiles() const { return m_filesToProcessFirst; }

    bool importFontsToNewSet(const QStringList &paths, int kind, const FontFormatFilter *filter,
                             bool showSingleFontIfAlreadyImported);
    bool _showContainerInTpx(const FontContainerPtr &container);

signals:
    // The main window comes to the front.
    void raiseMainWindow();

private:
    // The window that takes this kind of file, or a refusal when there is none.
    void handOver(const std::function<void(const QString &)> &window, const QString &path);

    bool m_handingOver = false;
    QList<QStringList> m_behindHandOver;

    SourcesController *m_sources = nullptr;
    LibraryController *m_library = nullptr;
    std::function<bool()> m_sheetAttached;
    QStringList m_filesToProcessFirst;
    bool m_startupDone = false;
};
