#pragma once

#include "library/librarytypes.h"

#include <QDialog>
#include <QWidget>

class InformationPanel;
class InfoRowCustomisation;
class QLabel;
class QListWidget;
class UserDefaults;

// The information pane below the source list: the selected face's name and its rows in the
// user's order; several or no faces show a message instead.
class InformationPane : public QWidget
{
    Q_OBJECT
public:
    explicit InformationPane(UserDefaults &defaults, QWidget *parent = nullptr);

    // Rebuilds only when the faces differ from those shown.
    void showInfoForItems(const FontList &fonts);
    void refreshAllInfoForCurrent();
    FontPtr currentItem() const { return m_fonts.value(0); }
    InformationPanel *panel() const { return m_panel; }
    QLabel *header() const { return m_header; }
    QLabel *messageField() const { return m_message; }
    // The row customisation dialog; the pane rebuilds after OK.
    void customiseRows();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    UserDefaults &m_defaults;
    FontList m_fonts;
    QLabel *m_header;
    QLabel *m_message;
    InformationPanel *m_panel;
};

// Which rows the pane shows and in which order: check boxes, drag to reorder, Reset.
class InfoRowCustomisationDialog : public QDialog
{
    Q_OBJECT
public:
    InfoRowCustomisationDialog(InfoRowCustomisation &sheet, QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    // Carries the list's order and check boxes into the working copy.
    void takeOverList();

private:
    void fill();

    InfoRowCustomisation &m_sheet;
    QListWidget *m_list;
};
