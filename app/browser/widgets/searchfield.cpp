/*
 * Hands typed text to the library controller and keeps the mode menu, the placeholder and the
 * clear button in step. Typing arrives through textEdited; textChanged looks after the button and
 * any emptying that is not an edit. A search mode is a tag: the position in modeTitles(), the data
 * of the menu action and the number given to the controller are the same value.
 */
#include "browser/widgets/searchfield.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>

LibrarySearchField::LibrarySearchField(LibraryController *library, QWidget *parent)
    : QLineEdit(parent), m_library(library), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("searchField"));
    setAccessibleName(localizedString("Search"));
    // A clear button of its own: QLineEdit's fades in and out over several frames and then
    // lays out the window again, long after the list shows the first or last key's rows.
    // Its room stays; only its icon and its use come and go.
    m_clearIcon = style()->standardIcon(QStyle::SP_LineEditClearButton);
    m_clear = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("clearSearchAction"));
    m_clear->setText(localizedString("Clear Search"));
    m_clear->setToolTip(localizedString("Clear Search"));
    m_clear->setEnabled(false);
    connect(m_clear, &QAction::triggered, this, &QLineEdit::clear);
    m_menu->setObjectName(QStringLiteral("searchMenu"));
    m_menu->setAccessibleName(localizedString("Search For"));
    auto *group = new QActionGroup(m_menu);
    const QStringList titles = modeTitles();
    for (int tag = 0; tag < titles.size(); ++tag) {
        QAction *item = m_menu->addAction(titles.at(tag));
        item->setCheckable(true);
        item->setData(tag);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { chooseMode(tag); });
    }
    QAction *magnifier = addAction(QIcon::fromTheme(QStringLiteral("edit-find"),
                                                    style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                                   QLineEdit::LeadingPosition);
    magnifier->setObjectName(QStringLiteral("searchMenuButton"));
    magnifier->setText(localizedString("Search For"));
    magnifier->setToolTip(localizedString("Choose what to search for"));
    connect(magnifier, &QAction::triggered, this, [this] {
        // Opens at the field's lower left corner, wherever the icon was clicked.
        m_menu->popup(mapToGlobal(QPoint(0, height())));
    });
    connect(this, &QLineEdit::textEdited, m_library, &LibraryController::setSearchText);
    // The clear button empties the field without an edit of its own.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        showClearButton(!text.isEmpty());
        if (text.isEmpty() && !m_library->searchText().isEmpty())
            m_library->setSearchText(QString());
    });
    // The mode chosen last time, without a search of its own.
    const qint64 stored = UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("SearchMenuSelectedTag"));
    // With 13 titles, stored values 1 to 12 are taken as they are; 0, a negative number or 13
    // gives tag 0. The range is checked before the value is narrowed to int.
    chooseMode(stored >= 1 && stored < titles.size() ? int(stored) : 0);
}

QStringList LibrarySearchField::modeTitles()
{
    // The order is the tag, and the stored preference is read as a position in this list. A title
    // inserted in the middle would change what saved choices stand for.
    return {localizedString("Full Name"),   localizedString("PostScript Name"), localizedString("Family Name"),
            localizedString("Unique Name"), localizedString("File Path"),       localizedString("Description"),
            localizedString("Designer"),    localizedString("Manufacturer"),    localizedString("Trademark"),
            localizedString("Comment"),     localizedString("Copyright"),       localizedString("Vendor"),
            localizedString("Classification")};
}

void LibrarySearchField::chooseMode(int tag)
{
    const QList<QAction *> items = m_menu->actions();
    // setChecked() does not emit triggered, so this loop cannot lead back into chooseMode().
    for (QAction *item : items)
        item->setChecked(item->data().toInt() == tag);
    setPlaceholderText(items.value(tag) ? items.value(tag)->text() : QString());
    m_library->changeSearchMode(tag);
}

void LibrarySearchField::showClearButton(bool shown)
{
    // Called for each text change, but only a switch between empty and filled touches the icon:
    // going from "a" to "ab" ends here.
    if (m_clear->isEnabled() == shown)
        return;
    m_clear->setEnabled(shown);
    m_clear->setIcon(shown ? m_clearIcon : QIcon());
}

void LibrarySearchField::clearWithoutSearching()
{
    {
        // While signals are blocked, neither the controller nor the textChanged handler learns of
        // the clearing. The controller keeps its search text, and the button has to be updated by
        // hand below.
        const QSignalBlocker blocker(this);
        clear();
    }
    showClearButton(false);
}

void LibrarySearchField::selectSearchField()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}
