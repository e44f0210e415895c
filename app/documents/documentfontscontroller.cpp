/*
 * Connects the scanner to the list of documents and to the table of fonts of the selected one.
 * Each scan result is stored in the list, and a document with fonts becomes the selection, which
 * in turn fills the table. The selection is kept as paths, not rows, because rows move as
 * documents are added or replaced. Changes in the library's fonts reach the table through the
 * notification center. A set is built from the selected documents by looking up their font names
 * again.
 */
#include "documents/documentfontscontroller.h"

#include "activation/fontcontroller.h"
#include "additions/notificationcenter.h"
#include "additions/stringadditions.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"

#include <QFileInfo>

// The lookup is copied into m_lookup before it is moved into m_fonts, because members are
// initialised in the order of their declaration. Swapping those two declarations would leave
// m_lookup empty.
DocumentFontsController::DocumentFontsController(FaceLookup lookup, QObject *parent)
    : QObject(parent), m_lookup(lookup), m_fonts(std::move(lookup))
{
    connect(&m_scanner, &DocumentScanner::fileStarted, this, [this](const QString &name) {
        emit fileStarted(name, m_documents.rowCount());
    });
    connect(&m_scanner, &DocumentScanner::documentScanned, this,
            &DocumentFontsController::onDocumentScanned);
    connect(&m_scanner, &DocumentScanner::passedOver, this,
            [this](const QString &path, const QString &reason) {
                m_scanErrors << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
            });
    // Documents stay listed from one scan to the next, so a scan that finds nothing still reports
    // true while earlier ones remain.
    connect(&m_scanner, &DocumentScanner::finished, this,
            [this] { emit scanFinished(m_documents.rowCount() > 0); });
    for (const char *name : {"ActivationStateOfLoadedFontsChanged", "NumberOfLoadedFontsChanged"}) {
        NotificationCenter::defaultCenter().addObserver(
            this, QLatin1String(name), [this](const QVariant &, const QVariantMap &) {
                m_fonts.refresh();
            });
    }
}

DocumentFontsController::~DocumentFontsController()
{
    // The observers' callbacks capture this, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool DocumentFontsController::infoForFilesInArray(const QStringList &paths)
{
    // The scanner is asked first, so a refused start leaves the errors of the running scan in
    // place.
    if (!m_scanner.start(paths))
        return false;
    m_scanErrors.clear();
    emit scanStarted();
    return true;
}

void DocumentFontsController::onDocumentScanned(const QString &path,
                                                const DocumentFonts::ParseResult &result)
{
    // Without fonts the error says why there are none; beside fonts, why the list is cut.
    if (!result.ok() && result.fonts.isEmpty())
        m_scanErrors << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), result.error);
    const bool wasSelected = m_selectedPaths.contains(path);
    const int row = m_documents.setResult(path, result.fonts, result.error);
    // The selection is set before documentAdded goes out, so its receivers already see the new
    // document as current.
    if (row >= 0) {
        // The new record becomes the one selected document.
        setSelectedDocuments({row});
        // A rescan without fonts has removed the row; if that document was selected, the selection
        // is emptied so that the table stops showing its old fonts.
        emit documentAdded(row);
    } else if (wasSelected) {
        m_selectedPaths.removeAll(path);
        setSelectedDocuments({});
    }
}

// Rows outside the list are skipped. Sorting makes the stored paths follow the list: rows {2, 0}
// store the path of row 0 first.
void DocumentFontsController::setSelectedDocuments(const QList<int> &rows)
{
    m_selectedPaths.clear();
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    for (const int row : sorted) {
        if (const DocumentRecord *record = m_documents.record(row))
            m_selectedPaths.append(record->path);
    }
    m_fonts.setDocument(currentDocument());
    emit selectionChanged();
}

QList<DocumentRecord> DocumentFontsController::selectedDocuments() const
{
    // Walking the records rather than the paths keeps list order and drops a path that is no
    // longer listed.
    QList<DocumentRecord> selected;
    for (const DocumentRecord &record : m_documents.records()) {
        if (m_selectedPaths.contains(record.path))
            selected.append(record);
    }
    return selected;
}

// Null for no selection and for several documents alike; setDocument then empties the fonts table.
const DocumentRecord *DocumentFontsController::currentDocument() const
{
    if (m_selectedPaths.size() != 1)
        return nullptr;
    for (const DocumentRecord &record : m_documents.records()) {
        if (record.path == m_selectedPaths.first())
            return &record;
    }
    return nullptr;
}

FontList DocumentFontsController::selectedFonts(int fontsRow) const
{
    const FontPtr face = m_fonts.chosenFace(fontsRow);
    return face ? FontList{face} : FontList{};
}

// Takes every face the lookup returns for a name, not just the one chosen in the fonts table. The
// names of server faces are returned even when no set could be made.
DocumentFontsController::SetResult DocumentFontsController::createSet(const SourceItemPtr &parent)
{
    SetResult result;
    const QList<DocumentRecord> selected = selectedDocuments();
    FontContainerList containers;
    // Faces of one family can share a container, and documents can share fonts, so each container
    // is added once. The raw pointers stay valid because containers holds the shared ones.
    QSet<const FontContainer *> taken;
    QSet<QString> serverNames;
    for (const DocumentRecord &record : selected) {
        for (const QString &name : record.fonts) {
            for (const FontPtr &face : m_lookup(name)) {
                const FontContainerPtr container = face->container();
                if (face->isOnServer()) {
                    serverNames.insert(face->psName());
                } else if (container && !taken.contains(container.get())) {
                    taken.insert(container.get());
                    containers.append(container);
                }
            }
        }
    }
    result.serverFontNames = serverNames.values();
    // QSet has no defined order, so the names are sorted before they are shown.
    std::sort(result.serverFontNames.begin(), result.serverFontNames.end(),
              [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    if (containers.isEmpty() || !parent)
        return result;
    const QString title = selected.size() == 1 ? QFileInfo(selected.first().path).fileName()
                                               : tr("Untitled Set");
    FontSet::Ptr set = FontSet::setWithTitle(title, containers, parent.get());
    parent->addSubSet(set);
    result.set = set;
    return result;
}

// The errors of the last scan are kept; the next successful start clears them.
void DocumentFontsController::clear()
{
    m_selectedPaths.clear();
    m_fonts.setDocument(nullptr);
    m_documents.clear();
    emit selectionChanged();
}
