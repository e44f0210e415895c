/*
 * Asks what to do with a font file the library already holds and hands back the choice as a
 * number. The constructor builds the whole window from one question, answer() turns the widgets'
 * state into a result once the window has closed, and ask() joins the two. On the main thread
 * ask() runs the dialog in place; on another thread it queues the window to the main thread and
 * blocks on a future. What a number means depends on the kind of question, because the four-choice
 * list has a replace entry that the three-choice list lacks.
 */
#include "activation/widgets/importquestiondialog.h"
#include "library/filemanager.h"

#include "additions/localization.h"
#include "additions/workspaceadditions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <future>
#include <memory>

namespace {

// A read-only field instead of a label keeps a long path selectable and lets it scroll within the
// width. With the cursor at 0 the field shows the start of the path, not its end.
QLineEdit *pathField(const QString &path, QWidget *parent)
{
    auto *field = new QLineEdit(path, parent);
    field->setReadOnly(true);
    field->setCursorPosition(0);
    field->setToolTip(path);
    field->setMinimumWidth(420);
    return field;
}

} // namespace

ImportQuestionDialog::ImportQuestionDialog(const Prompt::ImportQuestion &question, QWidget *parent)
    : QDialog(parent), m_question(question)
{
    const bool sameFont = question.kind == Prompt::ImportQuestionKind::SameFont;
    setWindowTitle(sameFont ? localizedString("Font Already Imported")
                            : localizedString("File Already Imported"));

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(this);
    // The pixmap is requested with the window's pixel ratio so that the icon stays sharp on scaled
    // screens.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this)
                        .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    heading->addWidget(icon);
    auto *message = new QLabel(
        sameFont ? localizedString("A file with the same name and identical contents is already "
                                   "in the library at another place.")
                 : localizedString("This file is already in the library."),
        this);
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    heading->addWidget(message, 1);
    layout->addLayout(heading);

    auto *paths = new QFormLayout;
    paths->addRow(sameFont ? localizedString("In the library:") : localizedString("Path:"),
                  pathField(question.libraryPath, this));
    if (sameFont)
        paths->addRow(localizedString("New file:"), pathField(question.newPath, this));
    layout->addLayout(paths);

    m_containerView = new QTreeWidget(this);
    m_containerView->setRootIsDecorated(false);
    m_containerView->setHeaderLabels({localizedString("Font"), localizedString("Kind"),
                                      localizedString("Folder")});
    // The row is derived from the path alone: "/fonts/Abc.otf" gives the kind "OTF" and the folder
    // "/fonts", and the file name stands in for an empty title.
    const QFileInfo info(question.libraryPath);
    auto *row = new QTreeWidgetItem(m_containerView, {question.title.isEmpty() ? info.fileName()
                                                                                : question.title,
                                                      info.suffix().toUpper(), info.path()});
    row->setToolTip(2, info.path());
    m_containerView->setCurrentItem(row);
    m_containerView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Room for two rows, the header and both frame edges. The row has to be added before this,
    // since sizeHintForRow() gives -1 in an empty view.
    m_containerView->setFixedHeight(m_containerView->sizeHintForRow(0) * 2
                                    + m_containerView->header()->sizeHint().height()
                                    + 2 * m_containerView->frameWidth());
    layout->addWidget(m_containerView);

    // The position in the list is the number that answer() returns. With four choices, 1 replaces,
    // 2 skips and 3 imports a second font; with three, 1 imports again and 2 skips. Reordering the
    // texts would change what the callers receive.
    const QStringList titles =
        sameFont ? QStringList{localizedString("Use the font already in the library"),
                               localizedString("Replace it: the library takes the new file"),
                               localizedString("Skip the new file"),
                               localizedString("Import the new file as a second font")}
                 : QStringList{localizedString("Use the font already in the library"),
                               localizedString("Import the file again"),
                               localizedString("Skip the file")};
    m_choices = new QButtonGroup(this);
    for (int tag = 0; tag < titles.size(); ++tag) {
        auto *radio = new QRadioButton(titles.at(tag), this);
        m_choices->addButton(radio, tag);
        layout->addWidget(radio);
    }
    // The replace choice is disabled and not left out, so the choices after it keep the numbers 2
    // and 3.
    if (sameFont && !question.replaceAllowed) {
        m_choices->button(1)->setEnabled(false);
        m_choices->button(1)->setToolTip(
            localizedString("A font of a system folder cannot be replaced."));
    }
    // This has to follow the disabling above: a preselected 1 falls back to 0 when replacing is
    // not allowed, as does a preselected 3 in the three-choice list. The range is tested first
    // because button() returns null for an unknown number.
    m_preselected = question.preselected;
    if (m_preselected < 0 || m_preselected >= titles.size()
        || !m_choices->button(m_preselected)->isEnabled())
        m_preselected = 0;
    m_choices->button(m_preselected)->setChecked(true);

    m_forThisImport = new QCheckBox(localizedString("Use this answer for the rest of this import"), this);
    m_always = new QCheckBox(localizedString("Always use this answer"), this);
    m_always->setToolTip(localizedString("The answer can be changed in the preferences."));
    layout->addSpacing(6);
    layout->addWidget(m_forThisImport);
    layout->addWidget(m_always);

    auto *buttons = new QDialogButtonBox(this);
    // A button with the help role does not emit accepted(), so showing the file leaves the
    // question open.
    auto *reveal = buttons->addButton(localizedString("Show in File Manager"),
                                      QDialogButtonBox::HelpRole);
    m_continue = buttons->addButton(localizedString("Continue"), QDialogButtonBox::AcceptRole);
    m_continue->setDefault(true);
    layout->addWidget(buttons);
    connect(reveal, &QPushButton::clicked, this, &ImportQuestionDialog::revealInFileManager);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The window takes the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

Prompt::ImportAnswer ImportQuestionDialog::answer() const
{
    Prompt::ImportAnswer answer;
    // Closed without Continue: the preselected choice, kept for nothing.
    if (result() != QDialog::Accepted) {
        answer.choice = m_preselected;
        return answer;
    }
    answer.choice = m_choices->checkedId();
    answer.forThisImport = m_forThisImport->isChecked();
    answer.always = m_always->isChecked();
    return answer;
}

// The file may have been moved or deleted while the window was open, so its existence is tested at
// the click.
void ImportQuestionDialog::revealInFileManager()
{
    if (QFileInfo::exists(m_question.libraryPath))
        showInFileManager({m_question.libraryPath});
    else
        QApplication::beep();
}

Prompt::ImportAnswer ImportQuestionDialog::ask(const Prompt::ImportQuestion &question)
{
    // The main thread must not take the waiting path below: the queued call could run only on this
    // thread, which would be blocked in get().
    if (QThread::currentThread() == qApp->thread()) {
        ImportQuestionDialog dialog(question, QApplication::activeWindow());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.exec();
        return dialog.answer();
    }
    // The window opens without a nested event loop; the worker waits for its answer.
    auto answer = std::make_shared<std::promise<Prompt::ImportAnswer>>();
    // The future is taken before the lambda is queued, while this thread alone uses the promise.
    // The shared pointer keeps the promise alive in the queued lambda and then in the finished
    // handler.
    std::future<Prompt::ImportAnswer> future = answer->get_future();
    QMetaObject::invokeMethod(qApp, [question, answer] {
        auto *dialog = new ImportQuestionDialog(question, QApplication::activeWindow());
        // Nothing else owns this dialog after the lambda returns, so it deletes itself on closing.
        // The handler for finished() reads the answer while the widgets still exist.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, answer](int) { answer->set_value(dialog->answer()); });
        dialog->open();
        dialog->raise();
        dialog->activateWindow();
    }, Qt::QueuedConnection);
    // Blocks until the finished handler has set the value. The main event loop has to keep running
    // meanwhile, so the main thread must not itself be waiting for this worker.
    return future.get();
}
