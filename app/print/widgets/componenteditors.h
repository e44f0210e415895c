#pragma once

// The editors of the print template's components, shown beside the page configuration editor
// for the selected cell. Each writes into the component dictionary it was loaded with.

#include "print/pageconfigmodel.h"

#include <QSet>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

class ComponentEditor : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    PageConfigModel::ComponentPtr component() const { return m_component; }

signals:
    // A change of the template that is to be laid out again.
    void changed();

protected:
    // Stores the value when it differs and reports the change.
    void store(const QString &key, const QVariant &value);
    PageConfigModel::ComponentPtr m_component;
};

class HeaderFooterEditor : public ComponentEditor
{
    Q_OBJECT
public:
    explicit HeaderFooterEditor(QWidget *parent = nullptr);
    void load(PageConfigModel::ComponentPtr component);

    QCheckBox *enabledBox() const { return m_enabled; }
    QSpinBox *heightBox() const { return m_height; }
    QLineEdit *customTextField() const { return m_customText; }
    QLineEdit *imagePathField() const { return m_imagePath; }
    // Sets the background image as a dropped file does.
    void setImagePath(const QString &path);

signals:
    // A change that leaves the pages as they are: only the bands are drawn again.
    void bandsChanged();
    void enabledToggled();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void enableControls();
    void hardChange();
    void softChange();
    void showImage();

    bool m_loading = false;
    QCheckBox *m_enabled;
    QComboBox *m_textSize;
    QSpinBox *m_height;
    QCheckBox *m_pageNumbers;
    QCheckBox *m_totalPages;
    QComboBox *m_pageNumberPosition;
    QCheckBox *m_showCustomText;
    QComboBox *m_customTextPosition;
    QLineEdit *m_customText;
    QCheckBox *m_showImage;
    QComboBox *m_imagePosition;
    QComboBox *m_imageVertical;
    QComboBox *m_imageScaling;
    QLineEdit *m_imagePath;
    QLabel *m_imageWell;
    QPushButton *m_selectImage;
    QPushButton *m_clearImage;
};

class InformationEditor : public ComponentEditor
{
    Q_OBJECT
public:
    explicit InformationEditor(QWidget *parent = nullptr);
    void load(PageConfigModel::ComponentPtr component, bool comesAfterHeader);
    QTreeWidget *table() const { return m_table; }
    QStringList titleOrder() const { return m_titles; }
    void selectAll();
    void deselectAll();
    void invertSelection();
    // Inverts one column's set: 0 first page, 1 following pages.
    void invertColumn(int column);

signals:
    // The text size of the next new information component.
    void textSizeChosen(qint64 size);

private:
    void fillTable();
    void showChecks();
    void save();

    QTreeWidget *m_table;
    QSpinBox *m_maxLines;
    QComboBox *m_textSize;
    QStringList m_titles;
    QSet<QString> m_first;
    QSet<QString> m_following;
    bool m_comesAfterHeader = false;
    bool m_filling = false;
};

class CharactersEditor : public ComponentEditor
{
    Q_OBJECT
public:
    explicit CharactersEditor(QWidget *parent = nullptr);
    void load(PageConfigModel::ComponentPtr component);
    QLineEdit *searchField() const { return m_search; }
    QListWidget *rangeList() const { return m_list; }
    // On the shown ranges only.
    void selectAllShown();
    void deselectAllShown();
    void invertShown();

private:
    void fillList();
    void save();
    template<typename F>
    void forShown(F change);

    QSpinBox *m_cellsPerRow;
    QCheckBox *m_html;
    QCheckBox *m_unicode;
    QCheckBox *m_keystroke;
    QLineEdit *m_search;
    QListWidget *m_list;
    QSet<QString> m_selected;
    bool m_filling = false;
};

class WaterfallEditor : public ComponentEditor
{
    Q_OBJECT
public:
    explicit WaterfallEditor(QWidget *parent = nullptr);
    void load(PageConfigModel::ComponentPtr component);
    QLineEdit *textField() const { return m_text; }
    QListWidget *sizeList() const { return m_list; }
    QPushButton *removeButton() const { return m_remove; }
    void addSize();
    void removeSize();
    void resetSizes();
    // An edit of the size in the row; false (with a beep) when it is refused.
    bool editSize(int row, const QString &text);

private:
    void showSizes();
    void refresh(const QString &selectSize = QString());
    void updateRemoveButton();

    QLineEdit *m_text;
    QListWidget *m_list;
    QPushButton *m_remove;
    QStringList m_sizes;
    bool m_filling = false;
};

class CustomTextEditor : public ComponentEditor
{
    Q_OBJECT
public:
    explicit CustomTextEditor(QWidget *parent = nullptr);
    void load(PageConfigModel::ComponentPtr component);
    QPlainTextEdit *textView() const { return m_text; }
    QComboBox *sampleBox() const { return m_samples; }
    QSlider *sizeSlider() const { return m_size; }
    QButtonGroup *alignment() const { return m_alignment; }

private:
    void showLabels();

    QPlainTextEdit *m_text;
    QSlider *m_size;
    QSlider *m_lines;
    QLabel *m_sizeLabel;
    QLabel *m_linesLabel;
    QButtonGroup *m_alignment;
    QComboBox *m_samples;
    bool m_filling = false;
};
