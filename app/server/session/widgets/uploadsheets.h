#pragma once
// The licence sheet asked before fonts go to a font server, and the upload's progress.

#include "server/session/vlserveruploader.h"

#include <QDialog>

class CommandWindow;
class QLineEdit;
class QPushButton;
class SourcesController;

class ServerLicenseSheet : public QDialog
{
    Q_OBJECT
public:
    ServerLicenseSheet(const QString &serverTitle, const QString &databaseIdentifier, QWidget *parent = nullptr);
    QLineEdit *countField() const { return m_count; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *locationField() const { return m_location; }
    QLineEdit *commentField() const { return m_comment; }
    QPushButton *uploadButton() const { return m_upload; }
    VLUploadLicense license() const;
    // A count below 1 keeps the sheet open with the reason; a good one is remembered.
    void accept() override;

private:
    QString m_databaseIdentifier;
    QLineEdit *m_count;
    QLineEdit *m_name;
    QLineEdit *m_location;
    QLineEdit *m_comment;
    QPushButton *m_upload;
};

namespace ServerUploads {
// Asks for the licence information on the window, then uploads under a progress sheet, puts
// the fonts into the set and selects it. False when the sheet could not be shown.
bool start(CommandWindow &window, SourcesController &list, VLServerSession &session, const VLUploadRequest &request);
}
