/*
 * Asks what to do when a container's PostScript names are already active, without blocking the
 * code that asked. ActivationAlertPrompt takes the place of the current prompt, passes the other
 * questions on to the prompt it replaced and opens an ActivationAlertDialog for this one. The
 * dialog shows both sides in outlines and keeps the choice in a button group whose ids double as
 * the answer numbers. Continue stores the answer before the window closes, and the prompt reads it
 * when the finished signal arrives.
 */
#include "maintenance/widgets/activationalertdialog.h"
#include "library/filemanager.h"

#include "additions/localization.h"
#include "library/fontcontainer.h"
#include "maintenance/activationalert.h"
#include "maintenance/conflictmodel.h"
#include "platform/workspace.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QTreeView *makeOutline(ConflictModel *model, QWidget *parent)
{
    auto *view = new QTreeView(parent);
    view->setModel(model);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(true);
    // The constructor counts on these 100 pixels for each outline when it sets the splitter's
    // minimum height, so the two numbers have to change together.
    view->setMinimumHeight(100);
    view->setColumnHidden(ConflictModel::StatusColumn, true);
    view->header()->setStretchLastSection(true);
    view->header()->resizeSection(ConflictModel::MainColumn, 180);
    view->header()->resizeSection(ConflictModel::PsNameColumn, 150);
    view->header()->resizeSection(ConflictModel::FormatColumn, 110);
    view->header()->resizeSection(ConflictModel::VersionColumn, 70);
    view->setTextElideMode(Qt::ElideMiddle);
    view->expandAll();
    return view;
}

// A pane of the splitter: a caption over its outline.
QWidget *labelled(const QString &caption, QTreeView *view)
{
    // The pane starts without a parent: QSplitter::addWidget takes ownership of it, and the
    // caption and outline go along as its children.
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(caption, pane));
    layout->addWidget(view, 1);
    view->setParent(pane);
    return pane;
}

} // namespace

ActivationAlertDialog::ActivationAlertDialog(const Prompt::AlreadyActiveQuestion &question,
                                             QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(localizedString("Font Already Active"));
    auto *layout = new QVBoxLayout(this);

    auto *headline = new QLabel(ActivationAlert::headline(question.fullName), this);
    QFont bold = headline->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    headline->setFont(bold);
    headline->setWordWrap(true);
    layout->addWidget(headline);

    // A question without a container gives an empty list, not a list holding a null pointer, so
    // the upper outline is simply empty.
    m_newModel = new ConflictModel(question.container ? FontContainerList{question.container}
                                                      : FontContainerList{},
                                   this);
    m_otherModel = new ConflictModel(question.others, this);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    m_newView = makeOutline(m_newModel, nullptr);
    m_otherView = makeOutline(m_otherModel, nullptr);
    m_splitter->addWidget(labelled(localizedString("To be activated:"), m_newView));
    m_splitter->addWidget(labelled(
        localizedString("Already active with the same PostScript names:"), m_otherView));
    // Room for two panes, each an outline of 100 pixels, one line of caption and 6 pixels, plus
    // the handle between them. With a text height of 16 and a handle of 5 that is 2 * (100 + 16 +
    // 6) + 5 = 249.
    m_splitter->setMinimumHeight(2 * (100 + m_newView->fontMetrics().height() + 6)
                                 + m_splitter->handleWidth());
    // Extra height goes to the lower pane, since the list of active fonts can be long while the
    // upper one holds a single container.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    m_choices = new QButtonGroup(this);
    const bool othersStay = !ActivationAlert::canDeactivateAll(question.others);
    // The position in this array becomes the button's id and so the answer passed on; reordering
    // the texts would change what each button means.
    const char *const labels[] = {
        "Skip: do not activate this font",
        othersStay ? "Activate: not offered, the fonts below are the system's and stay active"
                   : "Activate: deactivate the fonts below, then activate this font",
        "Activate Anyway: activate this font beside the others"};
    for (int tag = 0; tag < 3; ++tag) {
        auto *radio = new QRadioButton(localizedString(labels[tag]), this);
        m_choices->addButton(radio, tag);
        layout->addWidget(radio);
    }
    // Fonts the system keeps active cannot be deactivated: the choice that would do it is
    // neither offered nor preselected.
    m_choices->button(ActivationAlert::Activate)->setEnabled(!othersStay);
    m_warning = new QLabel(ActivationAlert::warningText(), this);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    m_warning->setVisible(false);
    layout->addWidget(m_warning);
    m_sameWay = new QCheckBox(
        localizedString("Handle the remaining conflicts of this activation the same way"), this);
    m_sameWay->setChecked(UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("hideActivationWarningForRemaining")));
    layout->addWidget(m_sameWay);

    auto *buttons = new QHBoxLayout;
    auto *reveal = new QPushButton(localizedString("Show in File Manager"), this);
    // QDialog makes push buttons auto-default, so this one would take over the Enter key from
    // Continue whenever it had the focus.
    reveal->setAutoDefault(false);
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    m_continue = new QPushButton(this);
    m_continue->setDefault(true);
    buttons->addWidget(m_continue);
    layout->addLayout(buttons);

    connect(reveal, &QPushButton::clicked, this, &ActivationAlertDialog::revealInFileManager);
    connect(m_choices, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // A change of choice sends this signal twice, for the button switched off and for the one
        // switched on; only the second matters.
        if (on)
            optionChanged();
    });
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // The answer must be in m_answer before accept(), because closing emits finished and its
        // handler in ActivationAlertPrompt reads answer().
        m_answer = choice();
        ActivationAlert::storeAnswer(m_answer, handleRemainingSameWay());
        accept();
    });
    // Escape and the window's close button end in reject(), which bypasses storeAnswer: closing
    // the window leaves the stored preferences as they were.
    connect(this, &QDialog::rejected, this, [this] { m_answer = ActivationAlert::Skip; });

    const qint64 stored = UserDefaults::standardUserDefaults().integerForKey(
        QStringLiteral("wayToSolveMultipleActivePsNames"));
    resize(680, 520);
    setMinimumSize(480, 440);
    // The sum exceeds the window's height, so these act as proportions and not as pixels: the
    // upper pane gets about an eighth, but not less than its minimum.
    m_splitter->setSizes({140, 1000});
    // A stored number outside 0 to 2 falls back to 0, so 7 preselects the first choice. A stored
    // Activate becomes Skip when the other fonts have to stay active.
    const int preselected = stored >= 0 && stored <= 2 ? int(stored) : 0;
    setChoice(othersStay && preselected == ActivationAlert::Activate ? int(ActivationAlert::Skip) : preselected);
    optionChanged();
}

ActivationAlertDialog::~ActivationAlertDialog() = default;

// checkedId() is -1 while no button is checked; that counts as 0.
int ActivationAlertDialog::choice() const { return std::max(0, m_choices->checkedId()); }

void ActivationAlertDialog::setChoice(int choice)
{
    // An id without a button changes nothing. A disabled button can still be checked from code, so
    // callers have to rule out a choice that is not offered, as the constructor does.
    if (QAbstractButton *button = m_choices->button(choice))
        button->setChecked(true);
}

bool ActivationAlertDialog::handleRemainingSameWay() const { return m_sameWay->isChecked(); }

void ActivationAlertDialog::optionChanged()
{
    m_continue->setText(ActivationAlert::continueTitle(choice()));
    const bool show = ActivationAlert::showsWarning(choice());
    if (show == m_warning->isVisible())
        return;
    // The window grows by the warning and shrinks back, its top edge kept.
    const int extra = m_warning->heightForWidth(width() - 24) + 8;
    m_warning->setVisible(show);
    setMinimumHeight(minimumHeight() + (show ? extra : -extra));
    resize(width(), height() + (show ? extra : -extra));
}

void ActivationAlertDialog::revealInFileManager()
{
    QWidget *focus = QApplication::focusWidget();
    QTreeView *view = focus == m_newView ? m_newView : focus == m_otherView ? m_otherView : nullptr;
    if (!view) {
        QApplication::beep();
        return;
    }
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    // Both outlines get a ConflictModel in makeOutline, which this cast relies on; a proxy model
    // put in between would break it.
    const auto *model = static_cast<const ConflictModel *>(view->model());
    if (const FontContainerPtr container = model->containerAt(current))
        showInFileManager({container->path()});
}

// --- The prompt ---

ActivationAlertPrompt::ActivationAlertPrompt() : m_previous(&Prompt::current())
{
    // m_previous is already set by the initializer list. Taken after this call it would point to
    // this object, and the forwarded questions would call themselves without end.
    Prompt::setCurrent(this);
}

ActivationAlertPrompt::~ActivationAlertPrompt()
{
    // Puts the replaced prompt back. It is not owned here and has to outlive this object, and
    // nested prompts have to go in the reverse order of their creation.
    Prompt::setCurrent(m_previous);
}

int ActivationAlertPrompt::alert(const QString &title, const QString &message,
                                 const QStringList &buttons, Style style)
{
    return m_previous->alert(title, message, buttons, style);
}

void ActivationAlertPrompt::beep() { m_previous->beep(); }

Prompt::ImportAnswer ActivationAlertPrompt::importQuestion(const ImportQuestion &question)
{
    return m_previous->importQuestion(question);
}

QString ActivationAlertPrompt::chooseFolder(const QString &title, const QString &message,
                                            const QString &prompt, const QString &startFolder)
{
    return m_previous->chooseFolder(title, message, prompt, startFolder);
}

void ActivationAlertPrompt::alreadyActiveQuestion(const AlreadyActiveQuestion &question,
                                                  const std::function<void(int)> &answer)
{
    auto *dialog = new ActivationAlertDialog(question, QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The callback is captured by copy, since this method returns while the window is still open
    // and the caller's function object may be gone by the time of the answer.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, answer](int) { answer(dialog->answer()); });
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}
