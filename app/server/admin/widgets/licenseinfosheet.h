#pragma once
// The sheet that edits the licence information of the selected server fonts: one check box
// and one text field for each field the server uses; Continue sends the changed ones.

#include "server/admin/vllicenseinfosheet.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QLineEdit;
class QPushButton;
class VLServerSession;

// Tells every view of a session's fonts that a sheet changed their licence information.
class LicenseInfoChanges : public QObject
{
    Q_OBJECT
public:
    static LicenseInfoChanges &shared();

signals:
    void changed(VLServerSession *session);
};

class LicenseInfoSheet : public QDialog
{
    Q_OBJECT
public:
    LicenseInfoSheet(VLServerSession *session, QWidget *parent = nullptr);

    // Prepares the sheet for the fonts (the caller shows it); false when it cannot open.
    bool prepare(const FontContainerList &fonts);

    VLLicenseInfoSheet &model() { return m_model; }
    QCheckBox *checkBox(int index) const { return m_boxes.value(index); }
    QLineEdit *textField(int index) const { return m_texts.value(index); }
    QPushButton *continueButton() const { return m_continue; }

signals:
    // The server took the changes (true) or refused them.
    void saved(bool ok);

private:
    void showModel();
    void validate();

    VLServerSession *m_session;
    VLLicenseInfoSheet m_model;
    QMap<int, QCheckBox *> m_boxes;
    QMap<int, QLineEdit *> m_texts;
    QPushButton *m_continue;
    bool m_updating = false;
};
