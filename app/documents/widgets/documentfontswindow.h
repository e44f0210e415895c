#pragma once
// The document fonts window: the scanned documents above, the fonts of the selected one
// below with the library faces that carry them, and the report dialog.
#include "documents/documentapplications.h"
#include "documents/documentfontscontroller.h"
#include "platform/workspace.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QPrinter;
class QTextDocument;
class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;

class DocumentFontReportDialog : public QDialog
{
    Q_OBJECT

public:
    DocumentFontReportDialog(QList<DocumentRecord> documents, FaceLookup lookup,
                             QWidget *parent = nullptr);

    QString reportText() const;
    // Lays the report out on the printer's printable area, without margins of its own.
    static void prepareForPrinting(QTextDocument &document, QPrinter &printer);
    // Writes the report; false after telling the user why it failed.
    bool saveTo(const QString &path);

public slots:
    void reportOptionsChanged();
    void saveReportToFile();
    void printReport();

private:
    QList<DocumentRecord> m_documents;
    FaceLookup m_lookup;
    QComboBox *m_groupBy;
    QComboBox *m_format;
    QCheckBox *m_showLocal;
    QCheckBox *m_onlyMatching;
    QCheckBox *m_full;
    QPlainTextEdit *m_text;
};

class DocumentFontsWindow : public QWidget
{
    Q_OBJECT

public:
    // setsParent answers where a new set goes (the source list's selected item).
    explicit DocumentFontsWindow(DocumentFontsController *controller,
                                 std::function<SourceItemPtr()> setsParent = {},
                                 QWidget *parent = nullptr);

    QListView *documentsView() const { return m_documentsView; }
    QTableView *fontsView() const { return m_fontsView; }
    QLabel *listNote() const { return m_listNote; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *openButton() const { return m_openButton; }
    QPushButton *reportButton() const { return m_reportButton; }
    QPushButton *createSetButton() const { return m_createSetButton; }
    QWidget *statusPanel() const { return m_statusPanel; }
    QComboBox *applicationSelector() const { return m_appSelector; }

    // The programs offered for documents (default: the desktop's entries, read on first use);
    // tests put their own here.
    void setDesktopEntries(const QList<Workspace::DesktopEntry> &entries);
    // Starts a program with a document (default: a detached process).
    void setLauncher(DocumentApplications::Launcher launcher) { m_launcher = std::move(launcher); }
    // Searches the font store for a PostScript name; without it (no store client) the store
    // search is not offered.
    void setStoreSearch(std::function<void(const QString &psName)> search);

    // The chosen face of the fonts row in an information window; beeps without one.
    void showInfoWindowForFontRow(int row);
    // Space: the quick preview of the selected documents.
    void toggleQuickPreview();
    void searchStoreForFontRow(int row);

signals:
    // A set was made of the found fonts; the source list shows and selects it.
    void setCreated(const SourceItemPtr &set);

public slots:
    void infoForFilesInArray(const QStringList &paths);
    // The "Detect Fonts in Documents" open panel on the window; the chosen files are scanned.
    void addDocuments();
    void createSet();
    void createReport();
    void openDocument();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateButtons();
    void showSelectedDocumentInFolder();
    void fillApplicationSelector();
    QStringList selectedDocumentPaths() const;

    DocumentFontsController *m_controller;
    std::function<SourceItemPtr()> m_setsParent;
    QSplitter *m_splitter;
    QListView *m_documentsView;
    QTableView *m_fontsView;
    QLabel *m_listNote = nullptr;
    QPushButton *m_addButton;
    QPushButton *m_openButton;
    QComboBox *m_appSelector;
    std::optional<QList<Workspace::DesktopEntry>> m_entries;
    QList<DocumentApplications::Application> m_applications;
    DocumentApplications::Launcher m_launcher;
    std::function<void(const QString &)> m_storeSearch;
    QPushButton *m_reportButton;
    QPushButton *m_createSetButton;
    QWidget *m_statusPanel;
    QProgressBar *m_statusBar;
    QLabel *m_statusFileName;
    QLabel *m_statusCount;
    QPushButton *m_cancelButton;
};
