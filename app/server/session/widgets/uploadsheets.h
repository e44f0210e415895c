#pragma once
// The licence sheet asked before fonts go to a font server, and the upload's progress.

#include "server/admin/vllicenseinfo.h"
#include "server/session/vlserveruploader.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>

class CommandWindow;
class QLineEdit;
class QPushButton;
class SourcesController;

class ServerLicenseSheet : public QDialog
{
    Q_OBJECT
public:
    // The fields the server offers (all four standard ones before the extended licence
    // information), labelled and prefilled as its options say.
    ServerLicenseSheet(const QString &serverTitle, const QString &databaseIdentifier, const VLLicenseInfoFields &fields,
                       bool extended, QWidget *parent = nullptr);
    QLineEdit *countField() const { return m_fields.value(VLLicenseInfo::kCount); }
    QLineEdit *nameField() const { return m_fields.value(VLLicenseInfo::kName); }
    QLineEdit *locationField() const { return m_fields.value(VLLicenseInfo::kLocation); }
    QLineEdit *commentField() const { return m_fields.value(VLLicenseInfo::kComment); }
    // Custom field 1 to 5.
    QLineEdit *customField(int index) const { return m_fields.value(index); }
    // Whether the server shows the field of that index.
    bool isShown(int index) const { return m_shown.contains(index); }
    QPushButton *uploadButton() const { return m_upload; }
    VLUploadLicense license() const;
    // A count below 1 keeps the sheet open with the reason; a good one is remembered.
    void accept() override;

private:
    QString m_databaseIdentifier;
    bool m_extended;
    QMap<int, QLineEdit *> m_fields;
    QSet<int> m_shown;
    QPushButton *m_upload;
};

namespace ServerUploads {
// Shows the import report of an upload of files.
using ReportShower = std::function<void(const std::shared_ptr<FontImportReportInfo> &)>;
// Asks for the licence information on the window (the server's licence options fetched first
// when it has the extended ones), then uploads under a progress sheet, puts the fonts into
// the set and selects it. False when the sheet could not be shown.
bool start(CommandWindow &window, SourcesController &list, VLServerSession &session, const VLUploadRequest &request,
           const ReportShower &report = {});
}
