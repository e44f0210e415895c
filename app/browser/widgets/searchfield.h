#pragma once

#include <QIcon>
#include <QLineEdit>

class LibraryController;
class QAction;
class QMenu;

// The search field above the library list: what is typed narrows the list at once, and the
// menu behind the magnifier chooses the property searched. The controller does the search.
class LibrarySearchField : public QLineEdit
{
    Q_OBJECT

public:
    explicit LibrarySearchField(LibraryController *library, QWidget *parent = nullptr);

    QMenu *searchMenu() const { return m_menu; }
    // The titles of the search modes, by tag.
    static QStringList modeTitles();
    // Empties the field without searching (another source is shown).
    void clearWithoutSearching();
    // Puts the keyboard focus here with the text selected (the find command).
    void selectSearchField();

private:
    void chooseMode(int tag);
    void showClearButton(bool shown);

    LibraryController *m_library;
    QMenu *m_menu;
    QAction *m_clear = nullptr; // shown and enabled while there is text
    QIcon m_clearIcon;
};
