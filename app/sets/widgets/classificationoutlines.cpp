#include "sets/widgets/classificationoutlines.h"

#include "additions/localization.h"
#include "sets/classificationtaggingmodel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

ClassificationOutlines::ClassificationOutlines(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    const char *const titles[] = {"Usages", "Themes", "Categories"};
    const char *const addTips[] = {"Add a usage", "Add a theme", "Add a category"};
    for (int type = 1; type <= 3; ++type) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(localizedString(titles[type - 1]), this));
        auto *model = new ClassificationTaggingModel(type, this);
        auto *view = new QTreeView(this);
        view->setModel(model);
        view->setHeaderHidden(true);
        view->header()->setStretchLastSection(true);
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
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        column->addLayout(buttons);
        layout->addLayout(column);
        m_views[type - 1] = view;
        m_models[type - 1] = model;
        m_add[type - 1] = add;
        m_remove[type - 1] = remove;
        connect(add, &QToolButton::clicked, this, [this, type] { addEntry(type); });
        connect(remove, &QToolButton::clicked, this, [this, type] { removeSelectedEntry(type); });
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, type] { updateRemoveButton(type); });
        connect(model, &QAbstractItemModel::modelReset, this, [this, type] { updateRemoveButton(type); });
    }
}

void ClassificationOutlines::setFontsToClassify(const FontList &fonts)
{
    for (ClassificationTaggingModel *model : m_models)
        model->setFontsToClassify(fonts);
}

void ClassificationOutlines::addEntry(int type)
{
    QTreeView *view = outline(type);
    const QModelIndex added = model(type)->addCustomEntry();
    if (!added.isValid()) {
        QApplication::beep();
        return;
    }
    view->setFocus();
    view->expandAll();
    view->setCurrentIndex(added);
    view->scrollTo(added);
    view->edit(added);
}

void ClassificationOutlines::removeSelectedEntry(int type)
{
    QTreeView *view = outline(type);
    const QModelIndex selected = view->currentIndex();
    const int row = selected.row();
    if (!model(type)->removeCustomEntry(model(type)->index(row, ClassificationTaggingModel::NameColumn,
                                                          selected.parent())))
        return;
    // The row at the same place, else the one before it.
    const QModelIndex custom = model(type)->index(1, 0);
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
