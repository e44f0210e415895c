#pragma once

#include "library/librarytypes.h"

#include <QWidget>

class ClassificationTaggingModel;
class QToolButton;
class QTreeView;

// The usages, themes and categories outlines side by side, tagging the faces given. Under
// each, buttons add and remove the user's own entries, whose names are edited in place.
class ClassificationOutlines : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationOutlines(QWidget *parent = nullptr);

    void setFontsToClassify(const FontList &fonts);
    // type 1 usages, 2 themes, 3 categories
    QTreeView *outline(int type) const { return m_views[type - 1]; }
    ClassificationTaggingModel *model(int type) const { return m_models[type - 1]; }
    QToolButton *addButton(int type) const { return m_add[type - 1]; }
    QToolButton *removeButton(int type) const { return m_remove[type - 1]; }

    void addEntry(int type);
    void removeSelectedEntry(int type);

private:
    void updateRemoveButton(int type);

    QTreeView *m_views[3];
    ClassificationTaggingModel *m_models[3];
    QToolButton *m_add[3];
    QToolButton *m_remove[3];
};
