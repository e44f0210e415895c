#include "server/session/widgets/uploadsheets.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "additions/widgets/commandwindow.h"
#include "browser/sourcescontroller.h"
#include "library/prompt.h"
#include "server/session/vlserversession.h"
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

ServerLicenseSheet::ServerLicenseSheet(const QString &serverTitle, const QString &databaseIdentifier, QWidget *parent)
    : QDialog(parent)
    , m_databaseIdentifier(databaseIdentifier)
{
    setObjectName(QStringLiteral("ServerLicense"));
    setWindowTitle(localizedString("Font Licenses"));
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(localizedString("Please enter the license information for the fonts you are about to "
                                             "upload to the server \"%1\".")
                                 .arg(serverTitle),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    const auto field = [&](const char *label, const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(localizedString(label));
        form->addRow(localizedString(label), edit);
        return edit;
    };
    m_count = field("Number of licenses:", "licenseCount");
    m_count->setValidator(new QIntValidator(0, 1000000, m_count));
    m_name = field("License name:", "licenseName");
    m_location = field("License location:", "licenseLocation");
    m_comment = field("Comment:", "licenseComment");
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_upload = buttons->addButton(localizedString("Upload"), QDialogButtonBox::AcceptRole);
    m_upload->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerLicenseSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The count entered last time for this server is offered again.
    const qint64 last = UserDefaults::standardUserDefaults()
                            .objectForKey(VLServerUploader::licenseCountKey(databaseIdentifier))
                            .toLongLong();
    if (last != 0)
        m_count->setText(QString::number(last));
    m_count->setFocus();
}

VLUploadLicense ServerLicenseSheet::license() const
{
    VLUploadLicense license;
    license.count = m_count->text().trimmed().toInt();
    license.name = m_name->text();
    license.location = m_location->text();
    license.comment = m_comment->text();
    return license;
}

void ServerLicenseSheet::accept()
{
    if (const std::optional<QString> error = VLServerUploader::licenseCountError(m_count->text())) {
        Prompt::current().alert(localizedString("Error"), *error, {localizedString("OK")}, Prompt::Style::Critical);
        m_count->setFocus();
        m_count->selectAll();
        return;
    }
    UserDefaults::standardUserDefaults().setObject(m_count->text().trimmed().toLongLong(),
                                                   VLServerUploader::licenseCountKey(m_databaseIdentifier));
    QDialog::accept();
}

namespace {

void upload(CommandWindow *frame, const QPointer<SourcesController> &sources, const QString &identifier,
            const VLUploadRequest &request, const VLUploadLicense &license)
{
    // The session may have gone while the sheet was open.
    VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(identifier);
    if (!session || !session->isLoggedIn())
        return;
    auto *progress = new QProgressDialog(localizedString("Uploading..."), localizedString("Cancel"), 0, 0,
                                         frame->windowWidget());
    progress->setObjectName(QStringLiteral("ServerUploadProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    std::atomic<bool> cancel{false};
    QObject::connect(progress, &QProgressDialog::canceled, progress, [&cancel] { cancel = true; });
    progress->show();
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
    if (!sources)
        return;
    if (const FontSet::Ptr set = session->sourceController().itemForSourceId(result.setId))
        sources->selectItem(set);
    sources->refreshLibraryOutline();
}

} // namespace

namespace ServerUploads {

bool start(CommandWindow &window, SourcesController &list, VLServerSession &session, const VLUploadRequest &request)
{
    if (window.attachedSheet())
        return false;
    auto *sheet = new ServerLicenseSheet(session.serverItem()->title(), session.databaseIdentifier(),
                                         window.windowWidget());
    if (!window.beginSheet(sheet))
        return false;
    const QString identifier = session.databaseIdentifier();
    QPointer<SourcesController> sources(&list);
    CommandWindow *frame = &window;
    QObject::connect(sheet, &QDialog::accepted, sheet, [sheet, identifier, sources, request, frame] {
        const VLUploadLicense license = sheet->license();
        // The upload starts once the sheet is gone, not inside its own signal.
        QTimer::singleShot(0, frame->windowWidget(), [frame, sources, identifier, request, license] {
            upload(frame, sources, identifier, request, license);
        });
    });
    return true;
}

} // namespace ServerUploads
