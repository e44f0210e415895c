/*
 * Shows an import report's HTML in a window-modal dialog and writes it to an RTF file on request.
 * The constructor builds the widgets and installs a default path question; saveReport asks that
 * question, hands the HTML kept in m_html to ImportReport::saveRtf, and tells a failure both as a
 * signal and as an alert. What is written is that HTML, not the text view's document.
 */
#include "browser/widgets/importreportsheet.h"

#include "additions/localization.h"
#include "browser/importreport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

ImportReportSheet::ImportReportSheet(const QString &html, QWidget *parent)
    : QDialog(parent), m_html(html), m_view(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("importReportWindow"));
    setWindowTitle(localizedString("Font Import Report"));
    setWindowModality(Qt::WindowModal);
    m_view->setObjectName(QStringLiteral("importReportView"));
    m_view->setLineWrapMode(QTextEdit::NoWrap); // long lines stay whole
    m_view->setHtml(html);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(localizedString("Save..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(save, &QPushButton::clicked, this, &ImportReportSheet::saveReport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
    resize(560, 420);

    // saveReport calls this, and setPathChooser can replace it. A cancelled dialog gives an empty
    // string, which saveReport takes as a wish to do nothing.
    m_choosePath = [this] {
        QFileDialog dialog(this, localizedString("Save Import Report"),
                           QDir::home().filePath(localizedString("Font Import Report") + QStringLiteral(".rtf")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("RTF (*.rtf)"));
        dialog.setDefaultSuffix(QStringLiteral("rtf"));
        dialog.setLabelText(QFileDialog::Accept, localizedString("Save"));
        dialog.setLabelText(QFileDialog::FileName, localizedString("Save As:"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
}

void ImportReportSheet::saveReport()
{
    const QString path = m_choosePath();
    if (path.isEmpty())
        return;
    QString error;
    if (ImportReport::saveRtf(m_html, path, &error))
        return;
    const QString message = localizedString("The report could not be saved to \"%1\": %2").arg(path, error);
    emit saveFailed(message);
    // open() returns at once, so the box lives on the heap and deletes itself when closed; a box
    // on the stack would vanish at the end of this function.
    auto *box = new QMessageBox(QMessageBox::Warning, localizedString("Save Import Report"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
