#pragma once
// The document fonts window's logic without widgets: the scan, the documents and the fonts of
// the selected one, the set made of their fonts.
#include "documents/documentfontsmodels.h"
#include "documents/documentscanner.h"
#include "sets/sourceitem.h"

#include <QObject>

class DocumentFontsController : public QObject
{
    Q_OBJECT

public:
    explicit DocumentFontsController(FaceLookup lookup = libraryFaceLookup(),
                                     QObject *parent = nullptr);
    ~DocumentFontsController() override;

    DocumentListModel *documents() { return &m_documents; }
    FoundFontsModel *fonts() { return &m_fonts; }
    DocumentScanner *scanner() { return &m_scanner; }

    // Starts a scan of files and folders; false while one runs (the caller beeps).
    bool infoForFilesInArray(const QStringList &paths);
    void cancelLoading() { m_scanner.cancel(); }

    // The selected rows of the documents list, in row order; one row shows its fonts.
    void setSelectedDocuments(const QList<int> &rows);
    QList<DocumentRecord> selectedDocuments() const;
    const DocumentRecord *currentDocument() const;

    // The chosen face of the fonts row, as a list (empty without one).
    FontList selectedFonts(int fontsRow) const;

    struct SetResult
    {
        SourceItemPtr set;            // null when no local font matched
        QStringList serverFontNames;  // faces on servers, left out of the set
    };
    // A new set under parent with the local containers of every font of the selected
    // documents, named after the document when only one is selected.
    SetResult createSet(const SourceItemPtr &parent);

    // "file name: reason" for each document of the last scan that could not be read.
    const QStringList &scanErrors() const { return m_scanErrors; }

    // Forgets every document (the window closed).
    void clear();

signals:
    void scanStarted();
    void fileStarted(const QString &fileName, int documentCount);
    void documentAdded(int row);
    // The scan ended; false when no document at all had fonts.
    void scanFinished(bool foundFonts);
    void selectionChanged();

private:
    void onDocumentScanned(const QString &path, const DocumentFonts::ParseResult &result);

    FaceLookup m_lookup;
    DocumentScanner m_scanner;
    DocumentListModel m_documents;
    FoundFontsModel m_fonts;
    QStringList m_selectedPaths;
    QStringList m_scanErrors;
};
