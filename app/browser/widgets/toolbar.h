#pragma once

#include <QDialog>
#include <QToolBar>

#include <functional>

class QListWidget;
class UserDefaults;

// One item the main window's toolbar can carry; its tag is that of the menu command with
// the same action, so one validation serves both.
struct ToolbarItemSpec {
    const char *identifier;
    int tag;
    const char *action;
    bool windowTarget; // the main window handles it, not the application
    const char *label;
    const char *tooltip; // nullptr: the label
    const char *image;
    const char *onLabel;    // label while `preference` is on (toggles only)
    const char *preference; // the preference the label follows
};

namespace Toolbar {
inline constexpr const char *kIdentifier = "tpx2a2_tb1";
inline constexpr const char *kSeparator = "NSToolbarSeparatorItem";
inline constexpr const char *kSpace = "NSToolbarSpaceItem";
inline constexpr const char *kFlexibleSpace = "NSToolbarFlexibleSpaceItem";
inline constexpr const char *kCustomize = "NSToolbarCustomizeToolbarItem";

const QList<ToolbarItemSpec> &itemSpecs();
// nullptr for an identifier that names no item.
const ToolbarItemSpec *specFor(const QString &identifier);
// The items in their allowed order, then separator, space, flexible space and customize.
QStringList allowedIdentifiers();
QStringList defaultIdentifiers();
// The label as the preferences make it now.
QString labelFor(const ToolbarItemSpec &spec, const UserDefaults &defaults);
QString defaultsKey();
} // namespace Toolbar

// The main window's toolbar: items built from identifiers, the configuration saved in the
// user defaults, and a dialog to customise it.
class MainToolbar : public QToolBar
{
    Q_OBJECT

public:
    // `trigger` runs the command of an action name; `validate` says whether a tag is enabled.
    MainToolbar(std::function<void(const QString &action)> trigger,
                std::function<bool(int tag, const QString &action)> validate,
                QWidget *parent = nullptr);

    QStringList identifiers() const { return m_identifiers; }
    // Builds the items of these identifiers (unknown ones are dropped) and saves them.
    void setIdentifiers(const QStringList &identifiers);
    // The saved configuration, or the default set.
    void loadConfiguration();
    // Labels follow the preferences; enabled states follow the validation.
    void validateVisibleItems();
    // The item's action; tests press the toolbar's items through it.
    QAction *itemAction(const QString &identifier) const;
    void runCustomizationSheet();
    // Who shows the sheet; it may refuse while another is open.
    void setSheetPresenter(std::function<bool(QDialog *)> present) { m_presentSheet = std::move(present); }

signals:
    // Unconnected: for tests, which drive the sheet the toolbar opened.
    void customizationSheetOpened(QDialog *sheet);

private:
    void rebuild();
    QIcon iconFor(const ToolbarItemSpec &spec) const;

    std::function<void(const QString &)> m_trigger;
    std::function<bool(int, const QString &)> m_validate;
    std::function<bool(QDialog *)> m_presentSheet;
    QStringList m_identifiers;
    QHash<QString, QAction *> m_items;
};

// Two lists: the items allowed and those on the toolbar, with buttons and keys to move them.
class ToolbarCustomizationDialog : public QDialog
{
    Q_OBJECT

public:
    ToolbarCustomizationDialog(const QStringList &current, QWidget *parent = nullptr);
    QStringList identifiers() const;
    QListWidget *availableList() const { return m_available; }
    QListWidget *currentList() const { return m_current; }
    void addSelected();
    void removeSelected();
    void moveSelected(int step);
    void useDefaults();

private:
    void fill(const QStringList &identifiers);

    QListWidget *m_available;
    QListWidget *m_current;
};
