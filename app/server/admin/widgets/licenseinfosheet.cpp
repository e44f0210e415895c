/*
 * Builds the modal sheet in which a user ticks licence fields, types new values and sends them for
 * a set of fonts. The model holds the state of the fields and the widgets mirror it: a tick or
 * typed text goes to the model first, then showModel or validate reads the result back into the
 * boxes, texts and Continue button. Call prepare before showing the sheet, and delete the sheet
 * when prepare returns false. A successful save is announced twice, first to all listeners through
 * LicenseInfoChanges, then to the sheet's owner through saved.
 */
#include "server/admin/widgets/licenseinfosheet.h"

#include "additions/localization.h"
#include "server/session/vlserversession.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the four built-in fields their titles. Other indexes get an empty title here, which
// showModel replaces with the model's.
QString standardTitle(int index)
{
    switch (index) {
    case VLLicenseInfo::kCount: return localizedString("Number of &licences:");
    case VLLicenseInfo::kName: return localizedString("Licence &name:");
    case VLLicenseInfo::kLocation: return localizedString("Licence l&ocation:");
    case VLLicenseInfo::kComment: return localizedString("Co&mment:");
    default: return {};
    }
}

} // namespace

LicenseInfoChanges &LicenseInfoChanges::shared()
{
    static LicenseInfoChanges changes;
    return changes;
}

LicenseInfoSheet::LicenseInfoSheet(VLServerSession *session, QWidget *parent)
    : QDialog(parent),
      m_session(session),
      m_model(VLAdminTransport::forSession(session), session ? session->controller() : nullptr,
              session && session->serverHasAdvancedLicenseInfoImplementation())
{
    setObjectName(QStringLiteral("LicenseInformation"));
    setWindowTitle(localizedString("Modify License Information"));
    setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, so nobody may use its pointer after Continue or Cancel.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *intro = new QLabel(localizedString("Tick the fields to change for the selected fonts:"), this);
    auto *grid = new QGridLayout;
    int row = 0;
    for (int index : VLLicenseInfo::fieldIndexes()) {
        auto *box = new QCheckBox(standardTitle(index), this);
        box->setObjectName(QStringLiteral("licenseBox%1").arg(index));
        auto *text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("licenseField%1").arg(index));
        if (index == VLLicenseInfo::kCount)
            text->setValidator(new QIntValidator(0, 1'000'000'000, text));
        grid->addWidget(box, row, 0);
        grid->addWidget(text, row, 1);
        ++row;
        m_boxes.insert(index, box);
        m_texts.insert(index, text);
        // toggled also fires when showModel calls setChecked; the m_updating guard keeps that from
        // writing back into the model. textEdited needs no such guard, as QLineEdit sends it for
        // typing but not for setText.
        connect(box, &QCheckBox::toggled, this, [this, index, text](bool on) {
            if (m_updating)
                return;
            m_model.setChecked(index, on);
            showModel();
            if (on)
                text->setFocus();
        });
        connect(text, &QLineEdit::textEdited, this, [this, index](const QString &typed) {
            m_model.setText(index, typed);
            validate();
        });
    }
    grid->setColumnStretch(1, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_continue = buttons->button(QDialogButtonBox::Ok);
    m_continue->setText(localizedString("Continue"));
    m_continue->setObjectName(QStringLiteral("licenseContinue"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(460);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!m_model.canContinue())
            return;
        const bool ok = m_model.save();
        if (ok)
            emit LicenseInfoChanges::shared().changed(m_session);
        emit saved(ok);
        accept();
    });
    if (session)
        connect(session, &QObject::destroyed, this, &QWidget::close);
}

bool LicenseInfoSheet::prepare(const FontContainerList &fonts)
{
    // The QPointer turns null when the session dies, so the callback then yields an empty field
    // set instead of reading a dead object.
    QPointer<VLServerSession> session(m_session);
    if (!m_model.prepare(fonts, [session] { return session ? session->licenseInfoFields() : VLLicenseInfoFields(); }))
        return false;
    showModel();
    for (const VLLicenseInfoSheet::Field &field : m_model.fields())
        if (field.shown && field.checked && field.checkable) {
            m_texts.value(field.index)->setFocus();
            break;
        }
    return true;
}

void LicenseInfoSheet::showModel()
{
    m_updating = true;
    for (const VLLicenseInfoSheet::Field &field : m_model.fields()) {
        QCheckBox *box = m_boxes.value(field.index);
        QLineEdit *text = m_texts.value(field.index);
        box->setVisible(field.shown);
        text->setVisible(field.shown);
        // Fields with an index below kCount take their title from the model; the others keep the
        // one set in the constructor.
        if (field.index < VLLicenseInfo::kCount) {
            box->setText(field.title + QLatin1Char(':'));
            box->setToolTip(field.title);
        }
        box->setChecked(field.checked);
        box->setEnabled(field.checkable);
        // Screen readers get the title without shortcut mark and colon: "Licence &name:" becomes
        // "Licence name".
        text->setAccessibleName(box->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        text->setEnabled(field.checked);
        // setText moves the cursor to the end, so an unchanged text is left alone.
        if (text->text() != field.text)
            text->setText(field.text);
    }
    m_updating = false;
    validate();
    adjustSize();
}

void LicenseInfoSheet::validate()
{
    m_continue->setEnabled(m_model.canContinue());
}
