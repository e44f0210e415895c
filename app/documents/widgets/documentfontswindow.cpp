/*
 * Shows which fonts the scanned documents use and writes reports about them. Files come in from
 * the file dialog or a drop and go to the controller, whose signals drive the status panel and add
 * to the list. The rows selected in the list are handed to the controller, and its own selection
 * signal then refreshes the buttons, the note and the programs on offer, so those actions read the
 * controller and not the view. The report dialog works on its own list of records, rebuilds its
 * text whenever an option changes, and saves or prints the text it shows.
 */
#include "documents/widgets/documentfontswindow.h"

#include "library/prompt.h"
#include "documents/documentfontreport.h"
#include "inspect/infowindowmanager.h"
#include "inspect/quickpreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The face column: plain text for one face, a pop-up to choose among several.
class FaceChoiceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell with two or more faces is only painted to look like a pop-up: first the item's
    // background, then a combo box and its label on top. A real combo box exists just while the
    // cell is edited, so a long table needs no widget per row.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QStringList titles = index.data(FoundFontsModel::FaceTitlesRole).toStringList();
        if (titles.size() < 2) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // The face's title is drawn by the combo box label below; left in the item as well, it
        // would show through underneath at another position.
        background.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        QStyleOptionComboBox combo;
        // The inset leaves the selection colour visible around the combo box: a cell of 200 by 26
        // pixels gets one of 196 by 24.
        combo.rect = option.rect.adjusted(2, 1, -2, -1);
        combo.state = option.state | QStyle::State_Enabled;
        combo.palette = option.palette;
        combo.fontMetrics = option.fontMetrics;
        combo.currentText = index.data(Qt::DisplayRole).toString();
        combo.frame = true;
        style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, widget);
    }

    // The choice is committed as soon as the user picks an entry, without waiting for the editor
    // to lose focus. The activated signal comes from the user's choice and not from
    // setCurrentIndex, so filling the editor in setEditorData does not commit or close it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *combo = new QComboBox(parent);
        combo->addItems(index.data(FoundFontsModel::FaceTitlesRole).toStringList());
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // The casts are needed because this method is const while the two signals are not. The
            // commit comes first: once the view closes the editor it no longer takes data from it.
            emit const_cast<FaceChoiceDelegate *>(this)->commitData(combo);
            emit const_cast<FaceChoiceDelegate *>(this)->closeEditor(combo);
        });
        return combo;
    }

    // The entries were added in the order of FaceTitlesRole, so the number kept under
    // ChosenFaceRole serves directly as the combo box index.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentIndex(
            index.data(FoundFontsModel::ChosenFaceRole).toInt());
    }

    // Writes the position of the face, not its title, so two faces with the same title stay
    // distinct.
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentIndex(),
                       FoundFontsModel::ChosenFaceRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }
};

// Serves both the drag and the drop, so that what is accepted while dragging is judged as it will
// be when dropped. Links that are not local files are left out: two files and a web address give
// two paths. No mime data gives an empty list.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

// --- DocumentFontReportDialog

DocumentFontReportDialog::DocumentFontReportDialog(QList<DocumentRecord> documents,
                                                   FaceLookup lookup, QWidget *parent)
    : QDialog(parent), m_documents(std::move(documents)), m_lookup(std::move(lookup))
{
    setWindowTitle(tr("Document Font Report"));
    m_groupBy = new QComboBox(this);
    m_groupBy->addItems({tr("Document"), tr("Font")});
    m_format = new QComboBox(this);
    m_format->addItems({tr("Text"), tr("XML Property List")});
    m_showLocal = new QCheckBox(tr("Add the matching fonts of the library"), this);
    m_onlyMatching = new QCheckBox(tr("Only fonts of the format the document uses"), this);
    m_full = new QCheckBox(tr("Full font information"), this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap); // report lines never wrap
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Has to follow setFont, since the width of a space is taken from the font in use: with a
    // space 8 pixels wide, the tab stops stand 32 pixels apart.
    m_text->setTabStopDistance(m_text->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    m_text->setAccessibleName(tr("Report"));

    // The stored options are put into the widgets before any of them is connected. Connected
    // earlier, each setter that changes a widget would run reportOptionsChanged, which would save
    // a half-restored set of options and build a report that is thrown away at once.
    const DocumentReportOptions options = DocumentReportOptions::fromDefaults();
    m_groupBy->setCurrentIndex(options.groupByFont ? 1 : 0);
    m_format->setCurrentIndex(options.propertyList ? 1 : 0);
    m_showLocal->setChecked(options.showLocalFontInfo);
    m_onlyMatching->setChecked(options.onlyMatchingFormat);
    m_full->setChecked(options.fullInformation);

    auto *form = new QFormLayout;
    form->addRow(tr("Group by:"), m_groupBy);
    form->addRow(tr("Format:"), m_format);
    auto *checks = new QVBoxLayout;
    checks->addWidget(m_showLocal);
    auto *indented = new QVBoxLayout;
    // The indentation marks the two boxes that depend on the one above; reportOptionsChanged
    // disables them while that one is off.
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(m_onlyMatching);
    indented->addWidget(m_full);
    checks->addLayout(indented);
    auto *options_ = new QHBoxLayout;
    options_->addLayout(form);
    options_->addSpacing(24);
    options_->addLayout(checks);
    options_->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(tr("Print…"), QDialogButtonBox::ActionRole);
    // The button box's accepted signal is not connected, so pressing Save does not by itself close
    // the dialog. It closes from saveReportToFile, after the file has been written.
    QPushButton *save = buttons->addButton(tr("Save…"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    save->setDefault(true);
    connect(print, &QPushButton::clicked, this, &DocumentFontReportDialog::printReport);
    connect(save, &QPushButton::clicked, this, &DocumentFontReportDialog::saveReportToFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options_);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);

    for (QComboBox *combo : {m_groupBy, m_format})
        connect(combo, &QComboBox::currentIndexChanged, this,
                &DocumentFontReportDialog::reportOptionsChanged);
    for (QCheckBox *check : {m_showLocal, m_onlyMatching, m_full})
        connect(check, &QCheckBox::toggled, this, &DocumentFontReportDialog::reportOptionsChanged);
    resize(720, 520);
    // Nothing has been signalled for the initial state, so this call builds the first report and
    // sets which boxes are enabled.
    reportOptionsChanged();
}

QString DocumentFontReportDialog::reportText() const
{
    return m_text->toPlainText();
}

// Reads all five widgets afresh, saves them and rebuilds the whole text. The saving matters beyond
// the next start: saveReportToFile reads the options back from the defaults to choose the file's
// extension, so they have to agree with the text on show.
void DocumentFontReportDialog::reportOptionsChanged()
{
    DocumentReportOptions options;
    options.groupByFont = m_groupBy->currentIndex() != 0;
    options.propertyList = m_format->currentIndex() != 0;
    options.showLocalFontInfo = m_showLocal->isChecked();
    options.onlyMatchingFormat = m_onlyMatching->isChecked();
    options.fullInformation = m_full->isChecked();
    options.saveToDefaults();
    // The boxes keep their check marks while disabled, and those are still saved and passed to the
    // report, so turning the library fonts on again brings back the earlier choice.
    m_onlyMatching->setEnabled(options.showLocalFontInfo);
    m_full->setEnabled(options.showLocalFontInfo);
    m_text->setPlainText(DocumentFontReport::build(m_documents, options, m_lookup));
}

// Tells the user about a failure itself, so a caller only needs the result to decide whether to go
// on.
bool DocumentFontReportDialog::saveTo(const QString &path)
{
    QString error;
    if (DocumentFontReport::save(path, reportText(), &error))
        return true;
    Prompt::current().alert(tr("Error"), error, {tr("OK")}, Prompt::Style::Critical);
    return false;
}

void DocumentFontReportDialog::saveReportToFile()
{
    const QString extension
        = DocumentFontReport::fileExtension(DocumentReportOptions::fromDefaults());
    QFileDialog dialog(this, tr("Save Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, tr("Save"));
    dialog.setLabelText(QFileDialog::FileName, tr("Save As:"));
    dialog.setNameFilter(extension == u"plist" ? tr("Property List (*.plist)")
                                               : tr("Text (*.txt)"));
    // Added when the user types a name without an extension: "fonts" becomes "fonts.plist" for a
    // property list.
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(DocumentFontReport::suggestedName(m_documents) + u'.' + extension);
    dialog.setToolTip(m_documents.size() == 1
                          ? tr("The saved file will contain a description of the fonts used in "
                               "the selected document")
                          : tr("The saved file will contain a description of the fonts used in "
                               "the selected documents"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // After a failed save the dialog stays open with its report, so another place can be tried.
    if (saveTo(dialog.selectedFiles().first()))
        accept();
}

void DocumentFontReportDialog::prepareForPrinting(QTextDocument &document, QPrinter &printer)
{
    // The printable area is the page: its edges are the margins, and the document adds none
    // (it would add 2 cm on every side without a page size of its own).
    printer.setFullPage(false);
    // The minimum margins are given in the layout's own unit, so that unit is passed along with
    // them. The margins must be set before the page size is read below, because pageRect is what
    // they leave of the paper: with margins of 12 points, a page of 595 by 842 points leaves 571
    // by 818.
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
    document.setPageSize(printer.pageRect(QPrinter::Point).size());
    document.setDocumentMargin(0);
}

void DocumentFontReportDialog::printReport()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextDocument document;
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document.setPlainText(reportText());
    // Comes after the print dialog, since the printer and paper chosen there decide the margins
    // and the page size, and before print(), which lays the text out by that page size.
    prepareForPrinting(document, printer);
    document.print(&printer);
}

// --- DocumentFontsWindow

DocumentFontsWindow::DocumentFontsWindow(DocumentFontsController *controller,
                                         std::function<SourceItemPtr()> setsParent,
                                         QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller), m_setsParent(std::move(setsParent))
{
    setWindowTitle(tr("Document Fonts"));
    setAcceptDrops(true);

    m_documentsView = new QListView(this);
    m_documentsView->setObjectName(QStringLiteral("documentsList"));
    m_documentsView->setModel(controller->documents());
    // Several documents may be selected at once; the report and the set then cover all of them.
    m_documentsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_documentsView->setUniformItemSizes(true);
    m_documentsView->setTextElideMode(Qt::ElideMiddle);
    m_documentsView->setIconSize(QSize(16, 16));
    m_documentsView->setAccessibleName(tr("Documents"));
    m_documentsView->setMinimumHeight(133);

    m_fontsView = new QTableView(this);
    m_fontsView->setModel(controller->fonts());
    // The view does not take ownership of a delegate, so the delegate gets the view as its parent
    // and is deleted with it.
    m_fontsView->setItemDelegateForColumn(FoundFontsModel::FontColumn,
                                          new FaceChoiceDelegate(m_fontsView));
    m_fontsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fontsView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on a row already selected, or the edit key, opens the face pop-up. Double clicks are
    // left out as a trigger because outside the face column they open the information window.
    m_fontsView->setEditTriggers(QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed);
    m_fontsView->setShowGrid(false);
    m_fontsView->setAlternatingRowColors(true);
    m_fontsView->setWordWrap(false);
    m_fontsView->setTextElideMode(Qt::ElideRight);
    m_fontsView->verticalHeader()->hide();
    m_fontsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The 10 extra pixels make room for the combo box the delegate paints: a font 16 pixels high
    // gives rows of 26, and the combo box, one pixel in at top and bottom, is 24 high.
    m_fontsView->verticalHeader()->setDefaultSectionSize(
        m_fontsView->fontMetrics().height() + 10);
    QHeaderView *header = m_fontsView->horizontalHeader();
    header->setSectionResizeMode(FoundFontsModel::PsNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FoundFontsModel::StatusColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FoundFontsModel::FontColumn, QHeaderView::Stretch);
    m_fontsView->setAccessibleName(tr("Fonts of the document"));

    auto *fontsPane = new QWidget(this);
    auto *fontsLayout = new QVBoxLayout(fontsPane);
    fontsLayout->setContentsMargins(0, 0, 0, 0);
    // Says when the document lists more fonts than were read.
    m_listNote = new QLabel(fontsPane);
    m_listNote->setObjectName(QStringLiteral("fontListNote"));
    m_listNote->setWordWrap(true);
    m_listNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_listNote->hide();
    fontsLayout->addWidget(m_listNote);
    fontsLayout->addWidget(m_fontsView, 1);
    auto *buttons = new QHBoxLayout;
    m_openButton = new QPushButton(tr("Open"), fontsPane);
    m_appSelector = new QComboBox(fontsPane);
    // Fixes the width at 16 characters and an icon, so the row of buttons does not shift when
    // another document brings programs with longer names.
    m_appSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_appSelector->setMinimumContentsLength(16);
    m_appSelector->setAccessibleName(tr("Application"));
    m_reportButton = new QPushButton(tr("Report…"), fontsPane);
    m_createSetButton = new QPushButton(tr("Create Set"), fontsPane);
    m_addButton = new QPushButton(tr("Add…"), fontsPane);
    m_addButton->setObjectName(QStringLiteral("addDocumentsButton"));
    m_addButton->setToolTip(tr("Choose documents to scan for the fonts they use"));
    buttons->addWidget(m_addButton);
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(tr("Open with:"), fontsPane));
    buttons->addWidget(m_appSelector);
    buttons->addWidget(m_openButton);
    buttons->addStretch();
    buttons->addWidget(m_reportButton);
    buttons->addWidget(m_createSetButton);
    fontsLayout->addLayout(buttons);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_documentsView);
    m_splitter->addWidget(fontsPane);
    m_splitter->setChildrenCollapsible(false);
    // The fonts pane, at index 1, takes the extra height when the window grows, while the list of
    // documents keeps its own.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({160, 400});

    // The scan's status, in place of a sheet.
    m_statusPanel = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusPanel);
    status->setContentsMargins(0, 0, 0, 0);
    m_statusBar = new QProgressBar(m_statusPanel);
    // An empty range makes the bar show activity without a percentage; progress is told by the
    // file name and the count beside it.
    m_statusBar->setRange(0, 0);
    m_statusBar->setMaximumWidth(160);
    m_statusFileName = new QLabel(m_statusPanel);
    // An explicit minimum replaces the label's own, which grows with its text. Without it a long
    // file name would force the window wider during a scan.
    m_statusFileName->setMinimumWidth(80);
    m_statusCount = new QLabel(m_statusPanel);
    m_cancelButton = new QPushButton(tr("Cancel"), m_statusPanel);
    status->addWidget(m_statusBar);
    status->addWidget(m_statusFileName, 1);
    status->addWidget(m_statusCount);
    status->addWidget(m_cancelButton);
    m_statusPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_statusPanel);

    // The view only reports its rows here. The buttons are refreshed by the controller's
    // selectionChanged, so they also follow a selection that did not start in this view.
    connect(m_documentsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                QList<int> rows;
                for (const QModelIndex &index : m_documentsView->selectionModel()->selectedRows())
                    rows << index.row();
                m_controller->setSelectedDocuments(rows);
            });
    connect(m_controller, &DocumentFontsController::selectionChanged, this,
            &DocumentFontsWindow::updateButtons);
    connect(m_controller, &DocumentFontsController::documentAdded, this, [this](int row) {
        const QModelIndex index = m_controller->documents()->index(row);
        // Keeps the selection made here from being sent back to the controller by the handler
        // above. The view hears nothing of it either while the signals are blocked, which is why
        // its viewport is repainted explicitly at the end.
        QSignalBlocker block(m_documentsView->selectionModel());
        m_documentsView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        m_documentsView->setCurrentIndex(index);
        m_documentsView->scrollTo(index);
        m_documentsView->viewport()->update();
    });
    connect(m_controller, &DocumentFontsController::scanStarted, this, [this] {
        m_statusFileName->setText(tr("Searching Valid Documents..."));
        m_statusCount->setText(QString::number(m_controller->documents()->rowCount()));
        m_statusPanel->show();
    });
    connect(m_controller, &DocumentFontsController::fileStarted, this,
            [this](const QString &name, int count) {
                m_statusFileName->setText(name);
                m_statusCount->setText(QString::number(count));
            });
    // A scan that found something leaves the window open with the keyboard focus on the list.
    // Otherwise the user gets one message and the window closes; close() goes through closeEvent,
    // which clears the controller, so the errors are collected before it.
    connect(m_controller, &DocumentFontsController::scanFinished, this, [this](bool found) {
        m_statusPanel->hide();
        if (found) {
            activateWindow();
            m_documentsView->setFocus();
            return;
        }
        QString message = tr("No fonts found in the selected document(s).\n\nPlease note that "
                             "Typarium can neither detect fonts in Microsoft Office \"rtf\" "
                             "documents nor in Adobe InDesign CS1 documents.");
        // Documents that could not be read say why.
        const QStringList errors = m_controller->scanErrors();
        // At most five reasons are shown, to keep the message readable: of twelve errors, the
        // first five appear.
        if (!errors.isEmpty())
            message += QStringLiteral("\n\n") + errors.mid(0, 5).join(u'\n');
        Prompt::current().alert(tr("Warning"), message, {tr("OK")});
        close();
    });
    connect(m_cancelButton, &QPushButton::clicked, m_controller,
            &DocumentFontsController::cancelLoading);
    connect(m_addButton, &QPushButton::clicked, this, &DocumentFontsWindow::addDocuments);
    connect(m_openButton, &QPushButton::clicked, this, &DocumentFontsWindow::openDocument);
    connect(m_reportButton, &QPushButton::clicked, this, &DocumentFontsWindow::createReport);
    connect(m_createSetButton, &QPushButton::clicked, this, &DocumentFontsWindow::createSet);
    connect(m_documentsView, &QListView::doubleClicked, this,
            &DocumentFontsWindow::showSelectedDocumentInFolder);
    connect(m_fontsView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The face pop-up edits its own column; elsewhere a double click opens the face.
        if (index.column() != FoundFontsModel::FontColumn)
            showInfoWindowForFontRow(index.row());
    });
    m_fontsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fontsView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_fontsView->indexAt(at);
        if (!index.isValid())
            return;
        QMenu menu(this);
        QAction *info = menu.addAction(tr("Get Info"));
        info->setEnabled(!m_controller->fonts()->faces(index.row()).isEmpty());
        QAction *store = menu.addAction(tr("Search Font Store"));
        store->setEnabled(bool(m_storeSearch));
        // The position arrives in the viewport's coordinates, not those of the view with its
        // header, so the viewport maps it to the screen. A menu dismissed without a choice gives
        // null, which matches neither action.
        QAction *chosen = menu.exec(m_fontsView->viewport()->mapToGlobal(at));
        if (chosen == info)
            showInfoWindowForFontRow(index.row());
        else if (chosen == store)
            searchStoreForFontRow(index.row());
    });
    // The filter sees the space bar before the list does, which would otherwise use it for its own
    // selection.
    m_documentsView->installEventFilter(this);
    // Has to be connected after the first selectionChanged handler. Slots run in the order of
    // their connection, and selectedDocumentPaths asks the controller, which gets the new rows
    // from that first handler; the other way round the preview would show the previous selection.
    connect(m_documentsView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QuickPreviewController &preview = QuickPreviewController::shared();
        if (preview.isVisible())
            preview.selectionChanged(selectedDocumentPaths());
    });

    resize(560, 680);
    updateButtons();
}

// Brings all that depends on the selection up to date, and is also called once at the end of the
// constructor for the state without documents. The current document may be null, so each use of it
// is guarded.
void DocumentFontsWindow::updateButtons()
{
    const QList<DocumentRecord> selected = m_controller->selectedDocuments();
    const DocumentRecord *current = m_controller->currentDocument();
    m_openButton->setEnabled(current != nullptr);
    const QString note = current ? current->note : QString();
    m_listNote->setText(note);
    m_listNote->setAccessibleName(note);
    m_listNote->setVisible(!note.isEmpty());
    fillApplicationSelector();
    m_reportButton->setEnabled(!selected.isEmpty());
    // One document must have fonts to make a set of; for two or more their fonts are not checked
    // here, and the button is enabled even if all their lists are empty.
    m_createSetButton->setEnabled(selected.size() > 1 || (current && !current->fonts.isEmpty()));
}

// The common way in for the file dialog and for drops. The window is shown before the scan is
// asked for, so the status panel is seen from the start; a refusal by the controller is answered
// with a beep.
void DocumentFontsWindow::infoForFilesInArray(const QStringList &paths)
{
    show();
    raise();
    activateWindow();
    if (!m_controller->infoForFilesInArray(paths))
        Prompt::current().beep();
}

void DocumentFontsWindow::addDocuments()
{
    // The open panel is recognised by its object name. It deletes itself when closed, so it is
    // found only while it is in use, and a second request then beeps instead of opening another.
    if (findChild<QFileDialog *>(QStringLiteral("detectFontsPanel"))) {
        QApplication::beep();
        return;
    }
    show();
    raise();
    activateWindow();
    auto *panel = new QFileDialog(this, tr("Detect Fonts in Documents"));
    panel->setObjectName(QStringLiteral("detectFontsPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, tr("Scan"));
    QStringList patterns;
    for (const char *extension : {"rtf", "rtfd", "pdf", "eps", "svg", "svgz", "pages", "indd",
                                  "idml", "icml", "icmt", "ai", "key"})
        patterns << QStringLiteral("*.%1").arg(QLatin1String(extension));
    panel->setNameFilters({tr("Documents (%1)").arg(patterns.join(u' ')), tr("All Files (*)")});
    panel->setToolTip(tr("The following file formats can be scanned: rtf, rtfd, pdf, eps, svg, "
                         "svgz, pages, key, indd (CS2 or later), idml, icml, icmt, ai (CS3 or "
                         "later)"));
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList &paths) {
        if (!paths.isEmpty())
            infoForFilesInArray(paths);
    });
    // Returns at once, with the panel still open; the files come later through filesSelected. The
    // panel therefore lives on the heap and not in this function.
    panel->open();
}

void DocumentFontsWindow::createSet()
{
    // The parent is asked for at the moment of the click, so the set goes where new sets belong by
    // then. Without a function to ask, null is passed.
    const auto result = m_controller->createSet(m_setsParent ? m_setsParent() : nullptr);
    if (result.set)
        emit setCreated(result.set);
    // Not an alternative to the case above: a set can be created and some fonts still be left out
    // of it, and then both are reported.
    if (!result.serverFontNames.isEmpty()) {
        Prompt::current().alert(
            tr("Error"),
            tr("The following fonts could not be added to the set because they are located "
               "on the Typarium Server:\n\n%1")
                .arg(result.serverFontNames.join(QStringLiteral(", "))),
            {tr("OK")});
    }
}

void DocumentFontsWindow::createReport()
{
    const QList<DocumentRecord> documents = m_controller->selectedDocuments();
    if (documents.isEmpty())
        return;
    // The dialog gets its own list of records, so it can stay open after this function returns
    // without relying on the controller's selection.
    auto *dialog = new DocumentFontReportDialog(documents, libraryFaceLookup(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void DocumentFontsWindow::setDesktopEntries(const QList<Workspace::DesktopEntry> &entries)
{
    m_entries = entries;
    fillApplicationSelector();
}

// Keeps m_applications and the entries of the selector in step: entry 2 of the selector is
// m_applications[2], which openDocument relies on. Both are therefore cleared and filled together,
// also when no document is current and they stay empty.
void DocumentFontsWindow::fillApplicationSelector()
{
    const DocumentRecord *current = m_controller->currentDocument();
    m_appSelector->clear();
    m_applications.clear();
    if (current) {
        // The desktop entries are read when a document first needs them and kept for later calls,
        // as this runs at each change of selection. Entries given through setDesktopEntries, even
        // an empty list, take their place and nothing is read.
        if (!m_entries)
            m_entries = Workspace::desktopEntries();
        m_applications = DocumentApplications::applicationsForDocument(current->path, *m_entries);
        for (const DocumentApplications::Application &application : m_applications) {
            m_appSelector->addItem(QIcon::fromTheme(application.desktopId), application.title);
            m_appSelector->setItemData(m_appSelector->count() - 1, application.executable,
                                       Qt::ToolTipRole);
        }
    }
    // The default program comes first; without programs the desktop decides.
    m_appSelector->setEnabled(!m_applications.isEmpty());
}

void DocumentFontsWindow::openDocument()
{
    const DocumentRecord *current = m_controller->currentDocument();
    if (!current)
        return;
    // An empty selector gives -1, which fails the range check, and the document then goes to the
    // desktop's default handler. A chosen program that cannot be started gives a beep and no
    // second attempt by that handler.
    const int chosen = m_appSelector->currentIndex();
    if (chosen >= 0 && chosen < m_applications.size()) {
        if (!DocumentApplications::openWith(m_applications[chosen], current->path, m_launcher))
            Prompt::current().beep();
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(current->path));
}

void DocumentFontsWindow::setStoreSearch(std::function<void(const QString &)> search)
{
    // The context menu is built anew each time and looks at this function then, so setting it
    // later, or to an empty one, takes effect at the next opening.
    m_storeSearch = std::move(search);
}

void DocumentFontsWindow::showInfoWindowForFontRow(int row)
{
    const FontPtr face = m_controller->fonts()->chosenFace(row);
    InfoWindowManager *manager = InfoWindowManager::shared();
    // Covers a row without a chosen face as well as an application without an information window
    // manager; both end in a beep.
    if (!face || !manager) {
        Prompt::current().beep();
        return;
    }
    manager->getInfosForFonts({face}, QStringLiteral("summary"), true, 0);
}

void DocumentFontsWindow::searchStoreForFontRow(int row)
{
    const QString name = m_controller->fonts()->name(row);
    if (m_storeSearch && !name.isEmpty())
        m_storeSearch(name);
}

QStringList DocumentFontsWindow::selectedDocumentPaths() const
{
    QStringList paths;
    for (const DocumentRecord &record : m_controller->selectedDocuments())
        paths << record.path;
    return paths;
}

void DocumentFontsWindow::toggleQuickPreview()
{
    QuickPreviewController::shared().toggleForPaths(selectedDocumentPaths());
}

bool DocumentFontsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_documentsView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only the bare space bar is taken, and returning true keeps it from the list. With Shift
        // or Ctrl held it passes on, so the list's own selection keys still work.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            toggleQuickPreview();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentFontsWindow::showSelectedDocumentInFolder()
{
    // Opens the directory that holds the document, not the document: "/home/docs/a.pdf" gives
    // "/home/docs".
    if (const DocumentRecord *current = m_controller->currentDocument())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(current->path).path()));
}

void DocumentFontsWindow::closeEvent(QCloseEvent *event)
{
    // The scan is told to stop before the documents are cleared, so the clearing does not come
    // ahead of the request to stop. Closing the window thus also drops its results.
    m_controller->cancelLoading();
    m_controller->clear();
    QWidget::closeEvent(event);
}

void DocumentFontsWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without this acceptance Qt would not deliver the drop; a drag with no local file among its
    // links is left unaccepted.
    if (!localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DocumentFontsWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    infoForFilesInArray(paths);
}
