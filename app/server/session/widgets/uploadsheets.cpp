/*
 * Asks for the licence that goes with fonts being sent to a server, then runs the upload and shows
 * its outcome. ServerUploads::start() opens the sheet over a window and returns at once; accepting
 * the sheet reads its fields into a VLUploadLicense and queues upload() for the next turn of the
 * event loop. Between those steps the session is carried as its database identifier and the source
 * list as a weak pointer, since either may disappear meanwhile. The licence count is remembered in
 * the user defaults under a key made from that identifier, so a later sheet for the same server
 * can offer it.
 */
#include "server/session/widgets/uploadsheets.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "additions/widgets/commandwindow.h"
#include "browser/sourcescontroller.h"
#include "library/prompt.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserversourcecontroller.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {
// The widest a field's label may grow.
constexpr int kLabelWidth = 180;
} // namespace

// Builds an edit for each licence field index, including the disabled ones, so that license() can
// read them without asking which are shown. The set m_shown records the fields the user could see.
ServerLicenseSheet::ServerLicenseSheet(const QString &serverTitle, const QString &databaseIdentifier,
                                       const VLLicenseInfoFields &fields, bool extended, QWidget *parent)
    : QDialog(parent)
    , m_databaseIdentifier(databaseIdentifier)
    , m_extended(extended)
{
    setObjectName(QStringLiteral("ServerLicense"));
    setWindowTitle(localizedString("Font Licenses"));
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(localizedString("Please enter the license information for the fonts you are about to "
                                             "upload to the server \"%1\".")
                                 .arg(serverTitle),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    // From top to bottom: count, name, location, comment, then the custom fields; a field the
    // server does not use takes no room.
    for (const int index : VLLicenseInfo::fieldIndexes()) {
        QString label;
        switch (index) {
        case VLLicenseInfo::kCount: label = localizedString("Number of licenses:"); break;
        case VLLicenseInfo::kName: label = localizedString("License name:"); break;
        case VLLicenseInfo::kLocation: label = localizedString("License location:"); break;
        case VLLicenseInfo::kComment: label = localizedString("Comment:"); break;
        // The remaining indexes are the server's own fields, numbered below kCount, so their
        // captions come from the server's name for them.
        default: label = fields.name(index) + QLatin1Char(':'); break;
        }
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("licenseField%1").arg(index));
        // The accessible name keeps the whole label even where the visible caption is shortened.
        edit->setAccessibleName(label);
        edit->setToolTip(index < VLLicenseInfo::kCount ? fields.name(index) : QString());
        edit->setText(fields.defaultValue(index));
        m_fields.insert(index, edit);
        if (fields.isEnabled(index)) {
            m_shown.insert(index);
            // A long name of the server's own field would widen the sheet past the screen;
            // it is shortened here and shown whole in its tool tip.
            auto *caption = new QLabel(fontMetrics().elidedText(label, Qt::ElideMiddle, kLabelWidth), this);
            caption->setBuddy(edit);
            if (index < VLLicenseInfo::kCount)
                caption->setToolTip(fields.name(index));
            form->addRow(caption, edit);
        } else {
            // The edit is a child of the sheet but in no layout; left visible, it would be drawn
            // over the other contents. It still holds its default value, which license() passes
            // on.
            edit->hide();
        }
    }
    // The validator restrains typing, but an empty field remains possible, so accept() checks the
    // text again before the sheet may close.
    countField()->setValidator(new QIntValidator(0, 1000000, countField()));
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_upload = buttons->addButton(localizedString("Upload"), QDialogButtonBox::AcceptRole);
    m_upload->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerLicenseSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Without a default count from the server, the count entered last time for it is offered.
    const qint64 last = UserDefaults::standardUserDefaults()
                            .objectForKey(VLServerUploader::licenseCountKey(databaseIdentifier))
                            .toLongLong();
    // A stored 0 and a missing entry both read as 0 and offer nothing. With 25 stored, an empty
    // field becomes 25, while a server default of 10 stays 10.
    if (countField()->text().isEmpty() && last != 0)
        countField()->setText(QString::number(last));
    countField()->setFocus();
}

// Collects the values as they stand in the edits. The count is meaningful once accept() has passed
// it, because text that is no number would turn into 0 here.
VLUploadLicense ServerLicenseSheet::license() const
{
    VLUploadLicense license;
    license.count = countField()->text().trimmed().toInt();
    license.name = nameField()->text();
    license.location = locationField()->text();
    license.comment = commentField()->text();
    // Custom fields count from 1 and the array from 0: field 1 goes to custom[0], field 5 to
    // custom[4].
    for (int i = 1; i <= 5; ++i)
        license.custom[i - 1] = customField(i)->text();
    license.extended = m_extended;
    // Values of hidden fields are filled in as well, so this set is what tells them from the ones
    // the user saw.
    license.shownFields = m_shown;
    return license;
}

// Closes the sheet only with an acceptable count. On an error the sheet stays open with the count
// selected for retyping, nothing is stored, and accepted() is not emitted, so no upload is queued.
void ServerLicenseSheet::accept()
{
    if (const std::optional<QString> error = VLServerUploader::licenseCountError(countField()->text())) {
        Prompt::current().alert(localizedString("Error"), *error, {localizedString("OK")}, Prompt::Style::Critical);
        countField()->setFocus();
        countField()->selectAll();
        return;
    }
    UserDefaults::standardUserDefaults().setObject(countField()->text().trimmed().toLongLong(),
                                                   VLServerUploader::licenseCountKey(m_databaseIdentifier));
    QDialog::accept();
}

namespace {

// Runs one upload to its end and then reports it. The session is looked up afresh by identifier,
// and the function returns silently if it is gone or logged out.
void upload(CommandWindow *frame, const QPointer<SourcesController> &sources, const QString &identifier,
            const VLUploadRequest &request, const VLUploadLicense &license, const ServerUploads::ReportShower &report)
{
    // The session may have gone while the sheet was open.
    VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(identifier);
    if (!session || !session->isLoggedIn())
        return;
    // Minimum and maximum both 0 show a busy indicator until the first progress call brings a real
    // total.
    auto *progress = new QProgressDialog(localizedString("Uploading..."), localizedString("Cancel"), 0, 0,
                                         frame->windowWidget());
    progress->setObjectName(QStringLiteral("ServerUploadProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // The flag lives in this function's frame and is shared by reference with the Cancel handler
    // and the running upload.
    std::atomic<bool> cancel{false};
    QObject::connect(progress, &QProgressDialog::canceled, progress, [&cancel] { cancel = true; });
    progress->show();
    // The dialog is a child of the window and can be destroyed with it during the upload, so later
    // uses go through this weak pointer.
    const QPointer<QProgressDialog> shown(progress);
    const VLUploadResult result = runServerUpload(
        *session, request, license,
        [shown](qint64 done, qint64 total) {
            if (!shown)
                return;
            shown->setMaximum(int(total));
            shown->setValue(int(done));
            shown->setLabelText(QStringLiteral("%1 / %2").arg(done).arg(total));
        },
        cancel);
    if (shown) {
        // The Cancel handler refers to the local flag, and deleteLater() leaves the dialog alive
        // past this function. Disconnecting first keeps a late signal from writing to a flag that
        // no longer exists.
        QObject::disconnect(shown, &QProgressDialog::canceled, nullptr, nullptr);
        shown->deleteLater();
    }
    if (!result.completed) {
        // The local fonts stay as they were; the user learns why nothing was put there.
        if (!result.errorShown)
            Prompt::current().alert(localizedString("Error"),
                                    result.error.isEmpty() ? localizedString("The fonts could not be uploaded.")
                                                           : result.error,
                                    {localizedString("OK")}, Prompt::Style::Critical);
        return;
    }
    // The fonts before it are in the set; the one that did not get there is named.
    if (!result.error.isEmpty() && !result.errorShown)
        Prompt::current().alert(localizedString("Error"), result.error, {localizedString("OK")},
                                Prompt::Style::Critical);
    // The source list may have been destroyed during the upload; the result is then still reported
    // below, without a selection.
    if (sources) {
        if (const FontSet::Ptr set = session->sourceController().itemForSourceId(result.setId)) {
            // The parent is expanded before the set is selected, so that its row is there to be
            // seen.
            if (SourceItem *parent = set->parent())
                sources->setExpanded(parent->sharedItem(), true);
            sources->selectItem(set);
        }
        sources->refreshLibraryOutline();
    }
    if (result.report && report)
        report(result.report);
}

} // namespace

namespace ServerUploads {

// Returns true once the sheet is open, which says nothing yet about the upload: the user may still
// cancel. False means that the window already had a sheet, the server's options could not be
// fetched, or the sheet could not be attached.
bool start(CommandWindow &window, SourcesController &list, VLServerSession &session, const VLUploadRequest &request,
           const ReportShower &report)
{
    if (window.attachedSheet())
        return false;
    const bool extended = session.serverHasAdvancedLicenseInfoImplementation();
    if (extended) {
        // The fields come from the server's current options; without them nothing is asked
        // and nothing is uploaded.
        VLSocketController &transport = session.socketController();
        const std::shared_ptr<VLXMLParser> reply
            = transport.sendRequest(VLXMLCreator(1202, transport.clientInformation()));
        // No reply at all and a reply with a status other than 1 end the same way, with an alert
        // and no sheet.
        if (!reply || reply->statusCode() != 1) {
            VLServerAlertController::sharedController().alertWithResponse(reply, session.controller());
            return false;
        }
    }
    auto *sheet = new ServerLicenseSheet(session.serverItem()->title(), session.databaseIdentifier(),
                                         session.licenseInfoFields(), extended, window.windowWidget());
    if (!window.beginSheet(sheet))
        return false;
    // Copied out now because the handlers below outlive this call and must not hold the session
    // reference.
    const QString identifier = session.databaseIdentifier();
    QPointer<SourcesController> sources(&list);
    CommandWindow *frame = &window;
    QObject::connect(sheet, &QDialog::accepted, sheet, [sheet, identifier, sources, request, frame, report] {
        // Read while the sheet still exists; the queued upload works from this copy.
        const VLUploadLicense license = sheet->license();
        // The upload starts once the sheet is gone, not inside its own signal.
        QTimer::singleShot(0, frame->windowWidget(), [frame, sources, identifier, request, license, report] {
            upload(frame, sources, identifier, request, license, report);
        });
    });
    return true;
}

} // namespace ServerUploads
