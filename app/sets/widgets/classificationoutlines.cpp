#include "sets/widgets/classificationoutlines.h"

#include "additions/localization.h"
#include "sets/classificationtaggingmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

ClassificationOutlines::ClassificationOutlines(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    const char *const titles[] = {"Usages", "Themes", "Categories"};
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
        view->setUniformRowHeights(true);
        // The groups stay open after each change of the tags.
        connect(model, &QAbstractItemModel::modelReset, view, &QTreeView::expandAll);
        view->expandAll();
        column->addWidget(view);
        layout->addLayout(column);
        m_views[type - 1] = view;
        m_models[type - 1] = model;
    }
}

void ClassificationOutlines::setFontsToClassify(const FontList &fonts)
{
    for (ClassificationTaggingModel *model : m_models)
        model->setFontsToClassify(fonts);
}
