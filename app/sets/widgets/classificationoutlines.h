#pragma once

#include "library/librarytypes.h"

#include <QDialog>
#include <QWidget>

class ClassificationTaggingModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeView;

// The usages, themes and categories outlines side by side, tagging the faces given. Under
// each, buttons add and remove the user's own entries, whose names are edited in place, and
// fetch the maker's classification of the faces for that axis.
class ClassificationOutlines : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationOutlines(QWidget *parent = nullptr);

    void setFontsToClassify(const FontList &fonts);
    const FontList &fontsToClassify() const { return m_fonts; }
    // type 1 usages, 2 themes, 3 categories
    QTreeView *outline(int type) const { return m_views[type - 1]; }
    ClassificationTaggingModel *model(int type) const { return m_models[type - 1]; }
    QToolButton *addButton(int type) const { return m_add[type - 1]; }
    QToolButton *removeButton(int type) const { return m_remove[type - 1]; }
    QPushButton *updateButton(int type) const { return m_update[type - 1]; }

    void addEntry(int type);
    void removeSelectedEntry(int type);
    // The maker's classification of the faces for the type (-1 all three), with its progress
    // as a sheet on this window.
    void updateFromStore(int type);

private:
    void updateRemoveButton(int type);

    FontList m_fonts;
    QTreeView *m_views[3];
    ClassificationTaggingModel *m_models[3];
    QToolButton *m_add[3];
    QToolButton *m_remove[3];
    QPushButton *m_update[3];
};

// The sheet while the maker's classification is fetched: the bytes received and Cancel.
// It closes itself when the fetch ends; null when the fetch did not start (an alert said why).
class ClassificationProgressSheet : public QDialog
{
    Q_OBJECT
public:
    static ClassificationProgressSheet *start(QWidget *window, const FontList &fonts, int type);

    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void reject() override;

private:
    explicit ClassificationProgressSheet(QWidget *window);
    QLabel *m_text;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
};

// The classification panel: which faces it classifies, the three outlines, and Update All
// for the maker's classification of every axis at once.
class ClassificationPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationPanel(QWidget *parent = nullptr);

    void setFontsToClassify(const FontList &fonts);
    ClassificationOutlines *outlines() const { return m_outlines; }
    QPushButton *updateAllButton() const { return m_updateAll; }
    QLabel *facesLabel() const { return m_faces; }

private:
    QLabel *m_faces;
    QWidget *m_warning;
    ClassificationOutlines *m_outlines;
    QPushButton *m_updateAll;
};
