/*
 * Lets the user export the selected fonts as files, as preview images or as an information text,
 * and runs the work beside the main thread. startExport fits the tabs to the selection and opens
 * the sheet; accept closes it, asks for a destination and hands it to exportTo, which picks the
 * export by the current tab. Each export settles its questions on the main thread, emits
 * exportStarted and starts a thread, whose outcome is queued back to the main thread. finishJob
 * stores that outcome and emits exportFinished, so a started export is reported as ended also when
 * its thread could not be started.
 */
#include "shell/widgets/exportsheet.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "browser/previewimages.h"
#include "inspect/previewconfiguration.h"
#include "sets/containerexport.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"
#include "additions/desktopnotificationcontroller.h"
#include "additions/workspaceadditions.h"
#include "platform/threadstart.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Preference key for the structure checkbox, written when the box is toggled and read by resetUI.
const char kMaintainStructure[] = "exportPanelMaintainStructure";

// Server fonts are left out unless they are on disk; "Cancel" stops the export.
bool askAboutServerFonts(bool anyNotDownloaded, const char *message)
{
    // Without such fonts there is no question and the export goes on.
    if (!anyNotDownloaded)
        return true;
    // The alert answers the index of the pressed button, so 0 is "Continue".
    return Prompt::current().alert(localizedString("Warning"), localizedString(message),
                                   {localizedString("Continue"), localizedString("Cancel")})
           == 0;
}

// Server fonts not on disk cannot go out as files; false when the user stops.
bool leaveOutNotDownloaded(FontContainerList &containers)
{
    bool anyNotDownloaded = false;
    // as_const keeps the loop from detaching the shared Qt list, which would copy it.
    for (const FontContainerPtr &container : std::as_const(containers))
        anyNotDownloaded = anyNotDownloaded || container->isNotDownloadedFromServer();
    if (!askAboutServerFonts(anyNotDownloaded, "Server fonts must be downloaded in order to export as "
                                               "file. Do you want to download the font(s) now?"))
        return false;
    // Edits the caller's list in place, so the callers pass the list of their own Choice and go on
    // with what remains.
    containers.removeIf([](const FontContainerPtr &c) { return c->isNotDownloadedFromServer(); });
    return true;
}

// Makes a page with a form at its top and hands the form back through `form`. The page has no
// parent yet; the tab widget takes it over when resetUI adds it.
QWidget *formTab(QFormLayout **form)
{
    auto *tab = new QWidget;
    auto *outer = new QVBoxLayout(tab);
    *form = new QFormLayout;
    (*form)->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    (*form)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outer->addLayout(*form);
    outer->addStretch();
    return tab;
}

} // namespace

ExportSheet::ExportSheet(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(localizedString("Font Export"));
    setWindowModality(Qt::WindowModal);
    m_tabs = new QTabWidget;

    // Used for both form pages in turn: the second formTab call points it at the images page, so
    // rows for the files page must be added before that.
    QFormLayout *form = nullptr;
    m_filesTab = formTab(&form);
    m_fileType = new QComboBox;
    m_fileType->addItem(localizedString("Zip Archive"), int(ExportController::ZipArchive));
    m_fileType->addItem(localizedString("Folder"), int(ExportController::Folder));
    form->addRow(localizedString("Export as:"), m_fileType);
    m_maintainStructureLabel = new QLabel(localizedString("Structure:"));
    m_maintainStructure = new QCheckBox(localizedString("Maintain set and folder structure"));
    form->addRow(m_maintainStructureLabel, m_maintainStructure);
    // Stores the choice at once, even if the sheet is cancelled later. resetUI can also trigger
    // this with its setChecked, which writes back the value just read.
    connect(m_maintainStructure, &QCheckBox::toggled, this, [](bool on) {
        UserDefaults::standardUserDefaults().setBool(on, QString::fromLatin1(kMaintainStructure));
    });

    m_imagesTab = formTab(&form);
    m_imageAs = new QComboBox;
    m_imageAs->addItem(localizedString("One Image File per Font"), 0);
    m_imageAs->addItem(localizedString("All Fonts in One Image File"), 1);
    form->addRow(localizedString("Export as:"), m_imageAs);
    m_imageFormat = new QComboBox;
    // The codes are not in list order, so the format must be read from the item data and not from
    // the index: JPEG is entry 1 but has code 3.
    const struct { const char *title; int code; } formats[] = {
        {"PNG", 4}, {"JPEG", 3}, {"TIFF", 0}, {"GIF", 1}, {"PDF", 2}};
    for (const auto &format : formats)
        m_imageFormat->addItem(QString::fromLatin1(format.title), format.code);
    form->addRow(localizedString("Format:"), m_imageFormat);

    m_infoTab = new QWidget;
    auto *infoLayout = new QVBoxLayout(m_infoTab);
    auto *infoText = new QLabel(localizedString(
        "Writes the names, versions, formats, locations and faces of the selected fonts into a "
        "text file."));
    infoText->setWordWrap(true);
    infoLayout->addWidget(infoText);
    infoLayout->addStretch();

    auto *buttons = new QDialogButtonBox;
    // Only Export answers Return, whichever button has the focus.
    buttons->addButton(localizedString("Cancel"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    QPushButton *exportButton = buttons->addButton(localizedString("Export"), QDialogButtonBox::AcceptRole);
    exportButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

ExportSheet::~ExportSheet()
{
    // Cuts image drawing short; a file export and an information file are waited for to their end.
    // The joins must come before the members go, as the threads use this object. Results still
    // queued for it are dropped by Qt with the object.
    m_stopImages = true;
    if (m_imageWorker.joinable())
        m_imageWorker.join();
    if (m_jobWatcher.joinable())
        m_jobWatcher.join();
    if (m_infoWorker.joinable())
        m_infoWorker.join();
}

// Reaches the image worker through the flag and a file export through its job. Writing the
// information file has no stop and runs to its end.
void ExportSheet::stopExport()
{
    m_stopImages = true;
    if (m_job)
        m_job->stop();
}

void ExportSheet::startExport(const ExportController::ExportSelection &selection)
{
    resetUI(selection);
    // open() returns at once; the export goes on from accept() when the user confirms.
    open();
}

void ExportSheet::resetUI(const ExportController::ExportSelection &selection)
{
    m_selection = selection;
    const bool structure = ExportController::showsMaintainStructure(selection);
    m_maintainStructureLabel->setVisible(structure);
    m_maintainStructure->setVisible(structure);
    m_maintainStructure->setChecked(
        UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kMaintainStructure)));

    // removeTab takes a page out without deleting it, so the three pages and the choices made on
    // them last from one export to the next.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int identifier : ExportController::tabsForSelection(selection)) {
        switch (identifier) {
        case ExportController::FilesTab:
            m_tabs->addTab(m_filesTab, localizedString("Fonts"));
            break;
        case ExportController::ImagesTab:
            m_tabs->addTab(m_imagesTab, localizedString("Images"));
            break;
        default:
            m_tabs->addTab(m_infoTab, localizedString("Information"));
        }
    }
}

// Tells the pages apart by pointer, because their positions depend on the selection: with only
// Fonts and Information shown, index 1 is Information and not Images.
QList<int> ExportSheet::tabIdentifiers() const
{
    QList<int> identifiers;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QWidget *tab = m_tabs->widget(i);
        identifiers << (tab == m_filesTab    ? ExportController::FilesTab
                        : tab == m_imagesTab ? ExportController::ImagesTab
                                             : ExportController::InformationTab);
    }
    return identifiers;
}

void ExportSheet::selectTab(int identifier)
{
    const int index = tabIdentifiers().indexOf(identifier);
    // A tab that the selection does not offer gives -1, and the current tab stays.
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

int ExportSheet::currentIdentifier() const
{
    // Without any tab the current index is -1, and value() falls back to the information tab.
    return tabIdentifiers().value(m_tabs->currentIndex(), ExportController::InformationTab);
}

// An empty name means that the export writes into a folder; accept() then asks for a folder and
// not for a file.
QString ExportSheet::suggestedFileName() const
{
    switch (currentIdentifier()) {
    case ExportController::FilesTab:
        if (m_fileType->currentData().toInt() == ExportController::Folder)
            return QString();
        return ExportController::containersToExport(m_selection, true, m_maintainStructure->isChecked())
                   .suggestedName
               + QStringLiteral(".zip");
    case ExportController::ImagesTab:
        if (m_imageAs->currentData().toInt() == 0)
            return QString();
        return localizedString("PreviewImages") + u'.'
               + ExportController::pathExtensionForImageFormatType(m_imageFormat->currentData().toInt());
    default:
        return QStringLiteral("Information.txt");
    }
}

void ExportSheet::accept()
{
    // Closes the sheet first, so the destination is asked over the parent window. The tabs and
    // boxes keep their state while hidden and are still read below.
    QDialog::accept();
    const QString suggested = suggestedFileName();
    QString destination;
    if (suggested.isEmpty()) {
        const QString message = currentIdentifier() == ExportController::FilesTab
                                    ? localizedString("Select the destination for the exported font files.")
                                    : localizedString("Select the destination for the exported images.");
        destination = Prompt::current().chooseFolder(localizedString("Font Export"), message,
                                                     localizedString("Export"), QDir::homePath());
    } else {
        QFileDialog panel(parentWidget(), localizedString("Font Export"),
                          QDir::homePath() + u'/' + suggested);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setLabelText(QFileDialog::Accept, localizedString("Export"));
        panel.setLabelText(QFileDialog::FileName, localizedString("Export As:"));
        // The suffix comes from the suggestion, so "Information.txt" gives "txt": it is added to a
        // name typed without one and limits the list to such files.
        const QString extension = QFileInfo(suggested).suffix();
        panel.setDefaultSuffix(extension);
        panel.setNameFilter(QStringLiteral("*.") + extension);
        if (panel.exec() == QDialog::Accepted)
            destination = panel.selectedFiles().value(0);
    }
    // No destination, as after a cancelled panel, ends here without exportStarted or
    // exportFinished.
    if (!destination.isEmpty())
        exportTo(destination);
}

// False means that nothing was started, for instance because the user stopped at a question. True
// means that exportStarted was emitted, not that the export succeeded: the outcome comes with
// exportFinished.
bool ExportSheet::exportTo(const QString &destination)
{
    switch (currentIdentifier()) {
    case ExportController::FilesTab: return exportFiles(destination);
    case ExportController::ImagesTab: return exportImages(destination);
    default: return exportInformation(destination);
    }
}

bool ExportSheet::exportFiles(const QString &destination)
{
    ExportController::Choice choice =
        ExportController::containersToExport(m_selection, true, m_maintainStructure->isChecked());
    if (!leaveOutNotDownloaded(choice.containers))
        return false;
    if (choice.containsNimbrel
        && Prompt::current().alert(localizedString("Warning"),
                                   localizedString("Some of the selected fonts are Nimbrel and cannot be "
                                                   "exported. Do you wish to export the rest of the "
                                                   "selected fonts?"),
                                   {localizedString("Export"), localizedString("Cancel")},
                                   Prompt::Style::Informational)
               != 0)
        return false;
    const int type = m_fileType->currentData().toInt();
    QString folder = destination;
    QString name = choice.suggestedName;
    // A zip destination is a file path and is split in two: "/home/me/Fonts.v2.zip" gives the
    // folder "/home/me" and the name "Fonts.v2", as completeBaseName cuts only the last suffix.
    // For a folder export the destination is the folder itself and the suggested name is kept.
    if (type == ExportController::ZipArchive) {
        const QFileInfo file(destination);
        folder = file.absolutePath();
        name = file.completeBaseName();
    }
    m_lastResult.clear();
    m_lastFailure.clear();
    // A finished thread stays joinable until it is joined. If the last export is still running,
    // this blocks until it ends.
    if (m_jobWatcher.joinable())
        m_jobWatcher.join();
    m_job = FileManager::copyContainers(choice.containers, folder, type, name, true,
                                        choice.structureSource);
    // No job means no exportStarted, so nobody waits for an end; both last texts stay empty.
    if (!m_job)
        return false;
    emit exportStarted(localizedString("Exporting..."));
    // The job's end comes back to the main thread; the window stays responsive meanwhile.
    const bool watched = Threads::start(m_jobWatcher, [this, job = m_job] {
        // Waits on the watcher's own copy of the job pointer. m_job is left alone here and is
        // reset in the queued call, so only the main thread touches it.
        job->wait();
        const QString result = job->resultPath();
        const QString failure = job->failureReason();
        QMetaObject::invokeMethod(this, [this, result, failure] {
            m_job.reset();
            finishJob(result, failure);
        }, Qt::QueuedConnection);
    });
    if (!watched) {
        // Its end could not be awaited: the export stops (removing what it wrote) and says so.
        m_job->stop();
        m_job.reset();
        // Reported before the alert, so that listeners to exportFinished are done before the modal
        // question holds up this function.
        finishJob(QString(), Prompt::cannotStartWorkMessage());
        Prompt::alertCannotStartWork(localizedString("The fonts could not be exported."));
    }
    return true;
}

bool ExportSheet::exportImages(const QString &destination)
{
    const QList<FontPtr> fonts = m_selection.fontsForImages;
    bool anyNotDownloaded = false;
    // A server font that can only be previewed and never downloaded does not raise the question.
    // Unlike in the file export, no font is taken out of the list after "Continue".
    for (const FontPtr &font : fonts)
        anyNotDownloaded = anyNotDownloaded
                           || (font->isNotDownloadedFromServer() && !font->canOnlyPreviewButNotDownload());
    if (!askAboutServerFonts(anyNotDownloaded, "Server fonts must be downloaded in order to export a "
                                               "preview image. Do you want to download the font(s) now?"))
        return false;
    const int format = m_imageFormat->currentData().toInt();
    const bool oneFilePerFont = m_imageAs->currentData().toInt() == 0;
    // The limit holds only for the single stacked picture, and a count equal to it still passes.
    if (!oneFilePerFont && fonts.size() > PreviewImages::kMaximumStackedPictures) {
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("You can't export more than 100 preview samples into one image."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return false;
    }
    // An empty warning means there is nothing to ask; otherwise only button 0, "Export", goes on.
    if (const QString warning = PreviewImages::warningBeforeExport(int(fonts.size()), oneFilePerFont);
        !warning.isEmpty()
        && Prompt::current().alert(localizedString("Warning"), warning,
                                   {localizedString("Export"), localizedString("Cancel")}, Prompt::Style::Critical)
               != 0)
        return false;
    // Taken on the main thread before the worker starts, so the whole export is drawn with one set
    // of settings.
    const PreviewCellConfig::Snapshot settings = PreviewCellConfig::sharedConfig().snapshot();
    if (m_imageWorker.joinable())
        m_imageWorker.join();
    // Cleared only after the join: clearing it earlier could take back a stop that the previous
    // worker had not yet seen.
    m_stopImages = false;
    m_lastResult.clear();
    m_lastFailure.clear();
    emit exportStarted(localizedString(oneFilePerFont ? "Exporting Fonts as Images..." : "Exporting Fonts as Image..."));
    // Drawing many previews takes a while; the window stays responsive.
    const bool started = Threads::start(m_imageWorker, [this, fonts, destination, format, oneFilePerFont, settings] {
        const PreviewImages::ExportResult result =
            oneFilePerFont ? PreviewImages::createPreviewImagesForFonts(fonts, {}, destination, format,
                                                                        settings, m_stopImages)
                           : PreviewImages::createPreviewImageForFonts(fonts, {}, destination, format,
                                                                       settings, m_stopImages);
        // The result is handed over by value and the call is queued, so the alerts and signals of
        // finishImages run on the main thread.
        QMetaObject::invokeMethod(this, [this, result, oneFilePerFont, destination] {
            finishImages(result, oneFilePerFont, destination);
        }, Qt::QueuedConnection);
    });
    if (!started) {
        finishJob(QString(), Prompt::cannotStartWorkMessage());
        Prompt::alertCannotStartWork(localizedString("The preview images could not be exported."));
    }
    return true;
}

void ExportSheet::finishImages(const PreviewImages::ExportResult &result, bool oneFilePerFont,
                               const QString &destination)
{
    // An error text wins over the count of failed pictures. With no error and 3 failed, the
    // failure reads "3 preview images could not be written."; with none failed it stays empty,
    // which counts as success.
    QString failure = result.error;
    if (failure.isEmpty() && result.failed > 0)
        failure = result.failed == 1 ? localizedString("1 preview image could not be written.")
                                     : localizedString("%1 preview images could not be written.").arg(result.failed);
    // What was written is shown and announced, also beside a failure or after a stop.
    if (const QStringList shown = PreviewImages::filesToReveal(result); !shown.isEmpty())
        revealFilesInFinder(shown);
    if (const QString message = PreviewImages::exportFinishedMessage(result, oneFilePerFont, destination);
        !message.isEmpty())
        DesktopNotificationController::sharedController().postNotificationWithTitle(
            localizedString("Export Finished"), message);
    // One file per font reports the chosen folder as the result; a single picture reports the file
    // written, or an empty text if there was none.
    finishJob(oneFilePerFont ? destination : result.written.value(0), failure);
    // The progress sheet is down by now: the failure is told over the window.
    if (!failure.isEmpty())
        Prompt::current().alert(localizedString("Export Failed"),
                                localizedString("The preview images could not be exported.")
                                    + QStringLiteral("\n\n") + failure,
                                {localizedString("OK")}, Prompt::Style::Critical);
}

bool ExportSheet::exportInformation(const QString &destination)
{
    ExportController::Choice choice =
        ExportController::containersToExport(m_selection, false, false);
    if (!leaveOutNotDownloaded(choice.containers))
        return false;
    m_lastResult.clear();
    m_lastFailure.clear();
    // Waits out an earlier information export, since its thread has to be joined before the member
    // is used again.
    if (m_infoWorker.joinable())
        m_infoWorker.join();
    emit exportStarted(localizedString("Generating Font Information File..."));
    // Thousands of fonts make a long text: the window keeps painting while it is written.
    const bool started = Threads::start(m_infoWorker, [this, containers = choice.containers, destination] {
        const bool written = ExportController::writeInformation(containers, destination);
        QMetaObject::invokeMethod(this, [this, written, destination] {
            // Exactly one of the two texts is filled: the path is the result after a good write
            // and the failure after a bad one. The failure is thus a path here and not a message.
            finishJob(written ? destination : QString(), written ? QString() : destination);
            // A failed write is told, not passed over.
            if (!written)
                Prompt::current().alert(localizedString("Error"),
                                        localizedString("The file \"%1\" could not be written.").arg(destination),
                                        {localizedString("OK")}, Prompt::Style::Critical);
        }, Qt::QueuedConnection);
    });
    if (!started) {
        // Closes the export that exportStarted announced; without it, listeners would wait for an
        // end that never comes.
        finishJob(QString(), Prompt::cannotStartWorkMessage());
        Prompt::alertCannotStartWork(localizedString("The font information could not be exported."));
    }
    return true;
}

// Blocks until the running exports have ended and their outcome is stored. Call it on the main
// thread, where this object lives; a failed image or information export can open its alert from in
// here.
void ExportSheet::waitForExport()
{
    if (m_jobWatcher.joinable()) {
        m_jobWatcher.join();
        // The thread's last act was to queue its finishing call. Joining alone would leave that
        // call in the queue, so it is delivered now.
        QCoreApplication::sendPostedEvents(this);
    }
    if (m_imageWorker.joinable()) {
        m_imageWorker.join();
        QCoreApplication::sendPostedEvents(this);
    }
    if (m_infoWorker.joinable()) {
        m_infoWorker.join();
        QCoreApplication::sendPostedEvents(this);
    }
}

void ExportSheet::finishJob(const QString &result, const QString &failure)
{
    // Both texts are stored before the signal, so whatever is connected to exportFinished finds
    // the new outcome and not the last one.
    m_lastResult = result;
    m_lastFailure = failure;
    emit exportFinished();
}
