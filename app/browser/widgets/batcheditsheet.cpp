/*
 * Lets the user tick which of label, rating and comment to change for a set of fonts and applies
 * the ticked ones on Save. The constructor fills the fields from BatchEdit::commonValues, and
 * validate() then makes every field follow its checkbox, again after each toggle. save() gathers
 * changes(), passes them to BatchEdit::apply with the shared DBController, and emits saved()
 * before the dialog accepts. The checkboxes alone decide what is changed, whatever the fields
 * hold.
 */
#include "browser/widgets/batcheditsheet.h"

#include "additions/localization.h"
#include "additions/widgets/labelcolorpicker.h"
#include "additions/widgets/ratingcell.h"
#include "library/dbcontroller.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcBatchEdit, "typarium.batchedit")

BatchEditSheet::BatchEditSheet(const BatchEdit::FontList &fonts, Section opened, QWidget *parent)
    : QDialog(parent),
      m_fonts(fonts),
      m_labelBox(new QCheckBox(localizedString("&Label:"), this)),
      m_ratingBox(new QCheckBox(localizedString("&Rating:"), this)),
      m_commentBox(new QCheckBox(localizedString("&Comment:"), this)),
      m_label(new LabelColorSelectionView(this)),
      m_rating(new RatingControl(RatingControl::SmartSetInfo, this)),
      m_comment(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("batchChangePanel"));
    setWindowTitle(localizedString("Change Fonts"));
    setWindowModality(Qt::WindowModal);
    m_comment->setObjectName(QStringLiteral("batchCommentTextView"));
    m_comment->setTabChangesFocus(true);

    const BatchEdit::CommonValues common = BatchEdit::commonValues(fonts);
    m_comment->setPlainText(common.comment.value_or(QString()));
    // A negative common rating or label is shown as 0. The rating is converted as for an unticked
    // box; validate() converts it again once the boxes have their real state.
    m_rating->setValue(int(BatchEdit::ratingFieldValue(common.rating < 0 ? 0 : common.rating, false)));
    m_label->setSelectedLabelColorID(common.label < 0 ? 0 : common.label);
    // Ticked before the toggled signals are connected, so validate() does not run while m_save has
    // no button yet.
    checkBox(opened)->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(localizedString("Save"), QDialogButtonBox::AcceptRole);
    m_save->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &BatchEditSheet::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QCheckBox *box : {m_labelBox, m_ratingBox, m_commentBox})
        connect(box, &QCheckBox::toggled, this, &BatchEditSheet::validate);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_labelBox, 0, 0);
    grid->addWidget(m_label, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_ratingBox, 1, 0);
    grid->addWidget(m_rating, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_commentBox, 2, 0, Qt::AlignTop);
    grid->addWidget(m_comment, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(420, 260);
    validate();
}

QCheckBox *BatchEditSheet::checkBox(Section section) const
{
    switch (section) {
    case Label: return m_labelBox;
    case Rating: return m_ratingBox;
    default: return m_commentBox;
    }
}

void BatchEditSheet::validate()
{
    m_save->setEnabled(m_labelBox->isChecked() || m_ratingBox->isChecked() || m_commentBox->isChecked());
    m_rating->setValue(int(BatchEdit::ratingFieldValue(m_rating->value().toInt(), m_ratingBox->isChecked())));
    m_rating->setEnabled(m_ratingBox->isChecked());
    m_comment->setReadOnly(!m_commentBox->isChecked());
    m_comment->setEnabled(m_commentBox->isChecked());
    // The comment filled in by the constructor therefore survives only if the sheet was opened for
    // the comment; ticking the box later starts from an empty text.
    if (!m_commentBox->isChecked())
        m_comment->clear();
    m_label->setEnabled(m_labelBox->isChecked());
}

// Unticked sections keep what a new Changes holds, so a value left in a disabled field does not
// reach the fonts.
BatchEdit::Changes BatchEditSheet::changes() const
{
    BatchEdit::Changes changes;
    if (m_labelBox->isChecked())
        changes.label = m_label->selectedLabelColorID();
    if (m_ratingBox->isChecked())
        changes.rating = m_rating->value().toInt();
    if (m_commentBox->isChecked())
        changes.comment = m_comment->toPlainText();
    return changes;
}

void BatchEditSheet::save()
{
    const BatchEdit::Result result = BatchEdit::apply(m_fonts, changes(), DBController::sharedController());
    // A failure is logged and the sheet closes all the same; listeners of saved() learn of it from
    // result.ok and result.error.
    if (!result.ok)
        qCWarning(lcBatchEdit) << "The changes could not be saved:" << result.error;
    emit saved(result);
    accept();
}
