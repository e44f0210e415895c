#pragma once

#include "inspect/infoheader.h"
#include "inspect/informationrow.h"
#include "library/librarytypes.h"
#include "sets/sourceitem.h"

#include <QDialog>
#include <QWidget>

class InformationPanel;
class LibraryObject;
class InfoRowCustomisation;
class QLabel;
class QListWidget;
class QPushButton;
class SmallInfoTopView;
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
    // Faces, files and grouping rows of the library list: a file of two or more faces is
    // shown as a group.
    void showInfoForObjects(const QList<std::shared_ptr<LibraryObject>> &objects);
    // Several faces of the library list, walked where the list keeps them whenever the pane
    // is built (a whole library selected makes no list of its faces); always rebuilt.
    // `counts`, when it answers (damaged faces left out with `hideBroken`), saves the walk
    // wherever every count is past listing its names.
    using CountsOfSelection = std::function<std::optional<SelectionCounts>(bool hideBroken)>;
    void showInfoForSelection(FaceWalk walk, CountsOfSelection counts = {});
    // A source-list item alone, always rebuilt. A non-zero `contentsStamp` says what the
    // item's files and their activation were: its counts are made again only when the item
    // or the stamp differ from the last ones.
    // `counts`, when given, are the item's counts as its list knows them: not counted again.
    void showInfoForSourceItem(const SourceItemPtr &item, quint64 contentsStamp = 0,
                               std::optional<SourceItemCounts> counts = std::nullopt);
    // The rows of a selected font server.
    void setServerRowsProvider(ServerRowsProvider provider) { m_serverRows = std::move(provider); }
    // Everything made again, the source-list item's counts too.
    void refreshAllInfoForCurrent();
    FontPtr currentItem() const { return m_fonts.value(0); }
    InformationPanel *panel() const { return m_panel; }
    SmallInfoTopView *header() const { return m_header; }
    QLabel *messageField() const { return m_message; }
    // The row customisation dialog; the pane rebuilds after OK.
    void customiseRows();
    // Whether a file is there, as the lists already know it: a damaged or missing font says
    // why without the pane asking the disk on every selection. The disk when not given.
    void setFileAnswers(FileExists answers) { m_fileAnswers = std::move(answers); }
    // A font whose file is missing offers the command that finds moved files.
    void setRelocateMovedFonts(std::function<void()> relocate) { m_relocateHandler = std::move(relocate); }
    QPushButton *relocateButton() const { return m_relocate; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool hidesBrokenFonts() const;
    void refresh(bool countsKnown);

    UserDefaults &m_defaults;
    FontList m_fonts;
    FontList m_group; // the faces of a file shown as a group
    FaceWalk m_selection; // several faces shown where they are kept
    CountsOfSelection m_selectionCounts;
    SourceItemPtr m_sourceItem;
    // The last counts of a source-list item, for the item and stamp they were made for.
    std::weak_ptr<SourceItem> m_countedItem;
    quint64 m_countedStamp = 0;
    std::optional<SourceItemCounts> m_counts;
    // The header the panel's rows of a source-list item were shown with.
    std::optional<InfoHeader::Content> m_shownSourceHeader;
    ServerRowsProvider m_serverRows;
    SmallInfoTopView *m_header;
    QLabel *m_message;
    InformationPanel *m_panel;
    QPushButton *m_relocate;
    FileExists m_fileAnswers;
    std::function<void()> m_relocateHandler;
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
