/*
 * Builds three editable tag outlines for one list of fonts, a modal sheet that follows a store
 * fetch, and a floating panel that joins them. The panel hands its fonts to the outlines, which
 * keep a copy and pass it to their three models; the fetch buttons then use that copy. A fetch
 * runs in the shared classification controller, and the sheet listens to its signals for progress,
 * the arrival of the reply and the end. Types run from 1 to 3 while the arrays start at 0, so
 * lookups subtract one.
 */
#include "sets/widgets/classificationoutlines.h"

#include "additions/localization.h"
#include "library/font.h"
#include "sets/classificationcontroller.h"
#include "sets/classificationtaggingmodel.h"
#include "additions/widgets/itemlayoutstyle.h"
#include "additions/widgets/steadyitemview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

ClassificationOutlines::ClassificationOutlines(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    const char *const titles[] = {"Usages", "Themes", "Categories"};
    const char *const addTips[] = {"Add a usage", "Add a theme", "Add a category"};
    const char *const updateTips[] = {"Fetch the usages of the fonts from the Velmora store",
                                      "Fetch the themes of the fonts from the Velmora store",
                                      "Fetch the categories of the fonts from the Velmora store"};
    // Type 1 fills slot 0 of the title, tip and member arrays, and type 3 fills slot 2. The
    // lambdas below copy the type, because the loop variable is gone by the time a button is
    // clicked.
    for (int type = 1; type <= 3; ++type) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(localizedString(titles[type - 1]), this));
        auto *model = new ClassificationTaggingModel(type, this);
        QTreeView *view = new SteadyItemView<QTreeView>(this);
        // The same few names in every window: their places in the rows are worked out once.
        view->setStyle(ItemLayoutStyle::shared());
        view->setModel(model);
        view->setHeaderHidden(true);
        view->header()->setStretchLastSection(true);
        // The header has sections only once the model is set, so a per-column resize mode must
        // come after setModel().
        view->header()->setSectionResizeMode(ClassificationTaggingModel::StateColumn,
                                             QHeaderView::ResizeToContents);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view->setUniformRowHeights(true);
        // The groups stay open after each change of the tags.
        connect(model, &QAbstractItemModel::modelReset, view, &QTreeView::expandAll);
        view->expandAll();
        column->addWidget(view);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        auto *add = new QToolButton(this);
        add->setText(QStringLiteral("+"));
        add->setToolTip(localizedString(addTips[type - 1]));
        auto *remove = new QToolButton(this);
        remove->setText(QStringLiteral("\u2212"));
        remove->setToolTip(localizedString("Remove the selected entry"));
        remove->setEnabled(false);
        auto *update = new QPushButton(localizedString("Auto-Classify"), this);
        update->setToolTip(localizedString(updateTips[type - 1]));
        update->setEnabled(false);
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        buttons->addWidget(update);
        column->addLayout(buttons);
        layout->addLayout(column);
        m_views[type - 1] = view;
        m_models[type - 1] = model;
        m_add[type - 1] = add;
        m_remove[type - 1] = remove;
        m_update[type - 1] = update;
        add->setAccessibleName(localizedString(addTips[type - 1]));
        remove->setAccessibleName(localizedString("Remove the selected entry"));
        connect(update, &QPushButton::clicked, this, [this, type] { updateFromStore(type); });
        connect(add, &QToolButton::clicked, this, [this, type] { addEntry(type); });
        connect(remove, &QToolButton::clicked, this, [this, type] { removeSelectedEntry(type); });
        // setModel() gives the view its selection model, so this connection has to come after it.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, type] { updateRemoveButton(type); });
        // A model reset clears the selection without emitting selectionChanged, so the remove
        // button would keep its old state without this second trigger.
        connect(model, &QAbstractItemModel::modelReset, this, [this, type] { updateRemoveButton(type); });
    }
}

void ClassificationOutlines::setFontsToClassify(const FontList &fonts)
{
    m_fonts = fonts;
    for (ClassificationTaggingModel *model : m_models)
        model->setFontsToClassify(fonts);
    for (QPushButton *update : m_update)
        update->setEnabled(!fonts.isEmpty());
}

void ClassificationOutlines::updateFromStore(int type)
{
    ClassificationProgressSheet::start(window(), m_fonts, type);
}

void ClassificationOutlines::addEntry(int type)
{
    QTreeView *view = outline(type);
    const QModelIndex added = model(type)->addCustomEntry();
    // An invalid index means the model made no entry; the beep tells the user, and focus and
    // selection stay as they were.
    if (!added.isValid()) {
        QApplication::beep();
        return;
    }
    view->setFocus();
    // The groups are opened first, since a row inside a closed group could be neither seen nor
    // edited in place.
    view->expandAll();
    view->setCurrentIndex(added);
    view->scrollTo(added);
    view->edit(added);
}

void ClassificationOutlines::removeSelectedEntry(int type)
{
    QTreeView *view = outline(type);
    const QModelIndex selected = view->currentIndex();
    // The row number is read before the removal, because the index itself can't be relied on once
    // the model has changed.
    const int row = selected.row();
    // The current cell may be in the state column, so the name cell of the same row is passed
    // instead. A refusal leaves the selection alone.
    if (!model(type)->removeCustomEntry(model(type)->index(row, ClassificationTaggingModel::NameColumn,
                                                          selected.parent())))
        return;
    // The row at the same place, else the one before it.
    const QModelIndex custom = model(type)->index(1, 0);
    // Removing row 3 of four custom entries leaves three, and min(3, 2) selects row 2, the new
    // last one. Removing row 1 of four selects row 1 again. An empty group leaves nothing to
    // select.
    const int count = model(type)->rowCount(custom);
    if (count > 0)
        view->setCurrentIndex(model(type)->index(std::min(row, count - 1),
                                                 ClassificationTaggingModel::NameColumn, custom));
    else
        view->clearSelection();
}

void ClassificationOutlines::updateRemoveButton(int type)
{
    const QModelIndexList selected = outline(type)->selectionModel()->selectedIndexes();
    m_remove[type - 1]->setEnabled(!selected.isEmpty() && model(type)->isCustomEntry(selected.first()));
}

// --- The progress of a fetch ---

ClassificationProgressSheet::ClassificationProgressSheet(QWidget *window) : QDialog(window)
{
    setObjectName(QStringLiteral("classificationProgress"));
    setWindowTitle(localizedString("Auto-Classify"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_text = new QLabel(localizedString("Retrieving classification information from the Velmora store..."));
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator, which it stays until a reply size is
    // known.
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(localizedString("Received"));
    m_cancel = new QPushButton(localizedString("Cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(qMax(360, window ? window->minimumWidth() : 0));
    connect(m_cancel, &QPushButton::clicked, this, &ClassificationProgressSheet::reject);
}

ClassificationProgressSheet *ClassificationProgressSheet::start(QWidget *window, const FontList &fonts, int type)
{
    ClassificationController &controller = ClassificationController::sharedController();
    auto *sheet = new ClassificationProgressSheet(window);
    // The signals are connected before the fetch is asked for, so that one sent during that call
    // is not missed. The sheet is the receiver, so Qt drops the connections when it is deleted.
    connect(&controller, &ClassificationController::classificationProgress, sheet,
            [sheet](qint64 received, qint64 expected) {
                // A size of zero or less keeps the bar busy, while the text still counts the
                // bytes. With 2000 expected and 500 received the bar stands at a quarter.
                if (expected > 0) {
                    sheet->m_progress->setRange(0, int(qMin<qint64>(expected, INT_MAX)));
                    sheet->m_progress->setValue(int(qMin(received, expected)));
                }
                sheet->m_text->setText(localizedString("%1 received").arg(QLocale().formattedDataSize(received)));
            });
    // The reply is read: nothing is left to cancel.
    connect(&controller, &ClassificationController::classificationReplyArrived, sheet,
            [sheet] { sheet->m_cancel->setEnabled(false); });
    connect(&controller, &ClassificationController::classificationUpdateEnded, sheet, &QWidget::close);
    controller.updateClassificationForFonts(fonts, type);
    // Type 0 means that no fetch is running after the request, so the sheet is deleted before it
    // was ever shown and the caller gets null.
    if (controller.runningClassificationType() == 0) {
        delete sheet;
        return nullptr;
    }
    sheet->open();
    return sheet;
}

void ClassificationProgressSheet::reject()
{
    // Escape, the Cancel button and closing the window come here, and so does the close() sent
    // when the update ends, because QDialog turns closing a visible dialog into reject(). If the
    // reply had arrived, the controller must report type 0 by then, or the early return would keep
    // the sheet open. The enabled state of Cancel tells whether the fetch can still be stopped.
    ClassificationController &controller = ClassificationController::sharedController();
    if (controller.runningClassificationType() != 0 && m_cancel->isEnabled())
        controller.cancelProgress();
    else if (controller.runningClassificationType() != 0)
        return; // the reply is being applied; the sheet closes when it is done
    QDialog::reject();
}

// --- The panel ---

ClassificationPanel::ClassificationPanel(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("classificationPanel"));
    setWindowTitle(localizedString("Classification"));
    m_faces = new QLabel;
    m_faces->setWordWrap(true);
    // Font names are arbitrary text, so characters that look like markup are shown as they are.
    m_faces->setTextFormat(Qt::PlainText);
    m_faces->setObjectName(QStringLiteral("classifiedFonts"));
    m_warning = new QWidget;
    auto *warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    warningLayout->addWidget(icon);
    warningLayout->addWidget(new QLabel(localizedString("Select fonts in the font list to classify them.")), 1);
    m_outlines = new ClassificationOutlines;
    // The panel's own margins frame the outlines.
    m_outlines->layout()->setContentsMargins(0, 0, 0, 0);
    m_updateAll = new QPushButton(localizedString("Auto-Classify All"));
    m_updateAll->setToolTip(localizedString("Fetch the usages, themes and categories of the fonts from the Velmora store"));
    m_updateAll->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_faces);
    layout->addWidget(m_warning);
    layout->addWidget(m_outlines, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_updateAll);
    layout->addLayout(buttons);
    resize(760, 400);
    connect(m_updateAll, &QPushButton::clicked, this,
            [this] { ClassificationProgressSheet::start(this, m_outlines->fontsToClassify(), -1); });
    // Called after the layout has taken the labels as children: showing the hint while it had no
    // parent would open it as a window of its own.
    setFontsToClassify({});
}

void ClassificationPanel::setFontsToClassify(const FontList &fonts)
{
    setWindowTitle(localizedString("Classifying %1 %2")
                       .arg(fonts.size())
                       .arg(localizedString(fonts.size() == 1 ? "Font" : "Fonts")));
    QStringList names;
    for (const FontPtr &font : fonts)
        if (font)
            names.append(font->fullName());
    // A long selection is named in part: the label is one line of the panel, not a list.
    constexpr qsizetype kNamed = 12;
    // With 15 names the label shows the first 12 and then " and 3 more"; with exactly 12 nothing
    // is added.
    QString text = names.mid(0, kNamed).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        text += localizedString(" and %1 more").arg(names.size() - kNamed);
    m_faces->setText(text);
    m_faces->setVisible(!fonts.isEmpty());
    m_warning->setVisible(fonts.isEmpty());
    m_updateAll->setEnabled(!fonts.isEmpty());
    m_outlines->setFontsToClassify(fonts);
}
