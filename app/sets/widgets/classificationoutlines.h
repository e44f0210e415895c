#pragma once

#include "library/librarytypes.h"

#include <QWidget>

class ClassificationTaggingModel;
class QTreeView;

// The usages, themes and categories outlines side by side, tagging the faces given.
class ClassificationOutlines : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationOutlines(QWidget *parent = nullptr);

    void setFontsToClassify(const FontList &fonts);
    // type 1 usages, 2 themes, 3 categories
    QTreeView *outline(int type) const { return m_views[type - 1]; }
    ClassificationTaggingModel *model(int type) const { return m_models[type - 1]; }

private:
    QTreeView *m_views[3];
    ClassificationTaggingModel *m_models[3];
};
