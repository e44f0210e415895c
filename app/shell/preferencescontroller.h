#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The panes of the preferences window, the settings each shows (every one bound to its
// user-defaults key) and the actions with side effects beyond storing a value. Holds no
// widgets: the window builds its controls from these tables.
namespace Preferences {

enum class Pane {
    General,
    Preview,
    Labels,
    Import,
    Export,
    FontRequests,
    Monitoring,
    Store,
    Advanced,
    Server,
    Update
};

struct PaneInfo
{
    Pane pane;
    QString identifier; // the toolbar identifier, also the pane's name
    QString label;      // localized; the window title while the pane is shown
    QString iconName;   // a freedesktop icon name
};
const QList<PaneInfo> &panes();
const PaneInfo &paneInfo(Pane pane);

// One control bound to a key.
struct Setting
{
    enum class Kind { Check, Choice, Number };
    QString key;
    Kind kind = Kind::Check;
    QString label;       // localized
    QStringList choices; // Choice: one per stored integer, from 0
    int minimum = 0;     // Number
    int maximum = 0;
    QString enabledByKey; // the control follows this check box; empty: always enabled
    QString group;        // a caption above a run of settings
};
// The plain bound settings of a pane, in their order; the panes' own sections (labels,
// folders, preview lists, store account, hot key) come on top.
QList<Setting> settingsOfPane(Pane pane);

} // namespace Preferences

// How the global hot key can be had on this desktop.
struct GlobalHotKeySupport
{
    enum class Backend { X11, Portal, None };
    Backend backend = Backend::None;
    QString reason; // one line, shown under the disabled option when none exists

    // The decision alone: an X11 key grab where the session runs on X11, else the desktop
    // portal's global shortcuts where the portal offers them; elsewhere none, with the reason.
    static GlobalHotKeySupport decide(bool portalHasGlobalShortcuts, const QString &platformName);
    // Asks the session bus for the portal and the GUI for its platform.
    static GlobalHotKeySupport probe();
};

class PreferencesController : public QObject
{
    Q_OBJECT
public:
    static PreferencesController &sharedController();
    static void resetShared();

    PreferencesController();
    ~PreferencesController() override;

    // --- Panes ---
    // The merged server restrictions and whether any server is known.
    void setServerRestrictions(bool showLibrary, bool disableClientUpdates, int serverCount);
    bool isPaneEnabled(Preferences::Pane pane) const;
    Preferences::Pane selectedPane() const { return m_selected; }
    // False (and nothing changes) for a disabled pane.
    bool showPane(Preferences::Pane pane);
    void switchToGeneralOrPreviewIfSelectedIsDisabled();

    // --- General ---
    // The program started at log-in: the current executable.
    static QString applicationPath();
    // Adds or removes the autostart entry and stores "openAtLogin".
    void setOpenAtLogin(bool open);
    // "openAtLogin" follows the autostart folder.
    void loginItemsListDidChange();

    // The desktop entry whose program is this application ("com.velmora.Typarium.desktop").
    static QString desktopEntryName();
    // The MIME types of the font file name extensions the application opens.
    static QStringList fontMimeTypes();
    // On: this application becomes the default for every font type (through `xdg-mime
    // default`, writing a desktop entry for it when the desktop has none). Off: the
    // defaults naming it are removed from the user's mimeapps.list. False when a step failed.
    bool setDefaultHandlerForFontFiles(bool on);
    // Whether the user's defaults name this application for every font type.
    static bool isDefaultHandlerForFontFiles();

    // The option for a font whose PostScript name is already active: choosing 2 ("activate
    // anyway") warns once until another choice is made.
    void duplicateActivationOptionDidChange(int option);

    // --- Labels ---
    enum class LabelReset { All, ColorsOnly };
    // Asks first; false when cancelled.
    bool resetLabels();
    void restoreLabelColors();
    void restoreLabelNames();
    void labelColorDidChange();
    void labelNameDidChange();

    // --- Global hot key ---
    // "hotKey2" as a Qt key sequence text ("Ctrl+Alt+F"); empty for none.
    static QString hotKeyText();
    static void setHotKeyText(const QString &portableText);
    // (Re)registers the combination stored under "hotKey2"; false when none is stored or the
    // desktop refused it. Through the portal the answer comes later (hotKeyBound).
    bool initHotKey();

    // --- Administrator-free mode ---
    // Whether the cleaning commands run without a password (the user's polkit rule).
    static bool runsInAdminFreeMode();
    // Switching on asks first; both ways run the privileged helper, which always asks for
    // the administrator. Returns the mode afterwards (unchanged when cancelled or refused).
    bool setAdminFreeMode(bool on);


    // --- Side effects of bound settings ---
    // Called after a bound control stored its key: runs what the key's change asks for.
    void settingDidChange(const QString &key);

signals:
    void selectedPaneChanged(Preferences::Pane pane);
    void paneEnablingChanged();
    // Other windows refresh: the source list, the library list and its previews.
    void libraryDisplayChanged(const QString &key);
    // The global hot key was pressed: the main window comes to the front.
    void hotKeyPressed();
    // The portal's answer to a registration.
    void hotKeyBound(bool ok);

private:
    static PreferencesController *s_shared;
    Preferences::Pane m_selected = Preferences::Pane::General;
    bool m_showLibrary = true;
    bool m_disableClientUpdates = false;
    int m_serverCount = 0;
    bool m_duplicateWarningShown = false;
    class GlobalHotKey *m_hotKey = nullptr;
    class PortalGlobalShortcut *m_portalHotKey = nullptr;
};
