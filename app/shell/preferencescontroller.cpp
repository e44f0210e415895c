/*
 * Describes the preference panes and their settings as data, and carries out what a changed
 * setting entails outside the stored value. The free functions in Preferences list panes and
 * settings, while the controller decides which panes the font servers leave open and which one is
 * selected. settingDidChange() is the entry for edits: the value has to be in the user defaults
 * already, and the key picks the follow-up. The log-in item, the default application for fonts,
 * the global hot key and the admin-free mode have their own methods, several of which read the
 * real state back rather than rely on the request.
 */
#include "shell/preferencescontroller.h"

#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "platform/paths.h"
#include "maintenance/privilegedcommands.h"
#include "shell/globalhotkey.h"
#include "shell/portalshortcut.h"
#include "shell/loginitemscontroller.h"
#include "shell/updatecontroller.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

using Preferences::Pane;
using Preferences::Setting;

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

// These names are the endings of stored keys, as in labelColorRed and labelNameRed, so they stay
// untranslated; renaming one cuts it off from the values already stored.
const char *const kLabelColors[] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

// The key is stored as given and only the label is translated. An empty enabledBy means that the
// setting depends on no other.
Setting check(const char *key, const char *label, const char *enabledBy = "")
{
    Setting s;
    s.key = QString::fromLatin1(key);
    s.label = localizedString(label);
    s.enabledByKey = QString::fromLatin1(enabledBy);
    return s;
}

// The order of the choices is part of the stored meaning: duplicateActivationOptionDidChange()
// takes the option 2 for the third one. Add new choices at the end.
Setting choice(const char *key, const char *label, std::initializer_list<const char *> choices)
{
    Setting s;
    s.key = QString::fromLatin1(key);
    s.kind = Setting::Kind::Choice;
    s.label = localizedString(label);
    for (const char *c : choices)
        s.choices << localizedString(c);
    return s;
}

// The number completes the sentence of a check box: "Warn before exporting more than" is followed
// by the number labelled "fonts", and enabledBy names that check box.
Setting number(const char *key, const char *label, int minimum, int maximum, const char *enabledBy)
{
    Setting s;
    s.key = QString::fromLatin1(key);
    s.kind = Setting::Kind::Number;
    s.label = localizedString(label);
    s.minimum = minimum;
    s.maximum = maximum;
    s.enabledByKey = QString::fromLatin1(enabledBy);
    return s;
}

// Takes the setting by value and returns the changed copy, so it can wrap check() or choice()
// inside a list.
Setting grouped(Setting s, const char *group)
{
    s.group = localizedString(group);
    return s;
}

// The types of the font files the application opens (TrueType, OpenType, collections, web
// fonts, Type 1, suitcases), named as the shared MIME database names them. Named rather than
// looked up by extension: ".otf" also names an office template.
// Those the application does not import (WOFF2, metrics files alone) are not claimed.
const char *const kFontMimeTypes[] = {"font/ttf", "font/otf", "font/collection", "font/woff",
                                      "application/vnd.ms-fontobject",
                                      "application/x-font-type1", "application/x-font-dfont",
                                      "application/x-font-ttf", "application/x-font-otf"};

// The user's own associations. Reading and removing the defaults look at this file alone, not at
// the lists of the system.
QString mimeappsPath() { return Paths::configHome() + QStringLiteral("/mimeapps.list"); }

// Takes every "type=…" default naming the entry out of [Default Applications].
bool removeDefaultsNaming(const QString &entry, const QStringList &types)
{
    // Without the file there is no default to take out, which counts as success.
    QFile file(mimeappsPath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QStringList kept;
    bool inDefaults = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Each section header sets the flag anew, so lines for the same types in other sections,
        // such as added associations, are kept.
        if (trimmed.startsWith(QLatin1Char('[')))
            inDefaults = trimmed == QLatin1String("[Default Applications]");
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // Comments, blank lines, lines without a key and types that are not ours fall through and
        // are kept exactly as read.
        if (inDefaults && eq > 0 && types.contains(trimmed.left(eq))) {
            // For the entry x.desktop, "font/ttf=x.desktop;a.desktop;" becomes
            // "font/ttf=a.desktop;". A line that named nothing else disappears, since an empty
            // default would say nothing.
            QStringList apps = trimmed.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            apps.removeAll(entry);
            if (!apps.isEmpty())
                kept << trimmed.left(eq + 1) + apps.join(QLatin1Char(';')) + QLatin1Char(';');
            continue;
        }
        kept << line;
    }
    // QSaveFile replaces the old file only in commit(), so a failed write leaves the user's
    // associations as they were.
    QSaveFile out(mimeappsPath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(kept.join(QLatin1Char('\n')).toUtf8());
    return out.commit();
}

// The desktop entry the defaults name; written for the current program when the desktop
// has none (a program run from its build or an unpacked archive).
bool ensureDesktopEntry()
{
    const QString name = PreferencesController::desktopEntryName();
    // The search covers the user's and the system's application folders. An entry found in any of
    // them is used as it is and not rewritten.
    if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name).isEmpty())
        return true;
    const QString folder = Paths::dataHome() + QStringLiteral("/applications");
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Both values go in through one arg() call, so a "%2" inside the program's path is not taken
    // for a placeholder. The "%F" is not a numbered placeholder and stays for the desktop to
    // replace with the files to open.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Typarium\n"
                                        "Exec=%1 %F\nIcon=typarium\nMimeType=%2;\nTerminal=false\n")
                             .arg(LoginItemsController::quotedExecArgument(
                                      PreferencesController::applicationPath()),
                                  PreferencesController::fontMimeTypes().join(QLatin1Char(';')));
    file.write(text.toUtf8());
    return file.commit();
}

// Modifier flags in the stored (event-manager) form.
constexpr int kCmdKey = 0x100, kShiftKey = 0x200, kOptionKey = 0x800, kControlKey = 0x1000;

} // namespace

namespace Preferences {

// Built once at the first call, so the translated titles keep the language that was active then.
// The second field is the untranslated name.
const QList<PaneInfo> &panes()
{
    static const QList<PaneInfo> list = {
        {Pane::General, QStringLiteral("General"), localizedString("General"), QStringLiteral("preferences-system")},
        {Pane::Preview, QStringLiteral("Preview"), localizedString("Preview"), QStringLiteral("document-print-preview")},
        {Pane::Labels, QStringLiteral("Labels"), localizedString("Labels"), QStringLiteral("tag")},
        {Pane::Import, QStringLiteral("Import"), localizedString("Import"), QStringLiteral("document-import")},
        {Pane::Export, QStringLiteral("Export"), localizedString("Export"), QStringLiteral("document-export")},
        {Pane::FontRequests, QStringLiteral("Font requests"), localizedString("Font Requests"), QStringLiteral("system-search")},
        {Pane::Monitoring, QStringLiteral("Monitoring"), localizedString("Monitoring"), QStringLiteral("utilities-system-monitor")},
        {Pane::Store, QStringLiteral("Store"), localizedString("Store"), QStringLiteral("emblem-shared")},
        {Pane::Advanced, QStringLiteral("Advanced"), localizedString("Advanced"), QStringLiteral("preferences-other")},
        {Pane::Server, QStringLiteral("Server"), localizedString("Server"), QStringLiteral("network-server")},
        {Pane::Update, QStringLiteral("Update"), localizedString("Update"), QStringLiteral("system-software-update")},
    };
    return list;
}

// The enum value is the index into the list, so panes() must hold one entry per Pane in the order
// of the enum; an entry moved or left out would give the wrong pane.
const PaneInfo &paneInfo(Pane pane) { return panes().at(int(pane)); }

// Built anew at each call, labels included. The group title is set on the first setting of a group
// only; those after it leave it unset. The keys are the names under which the values are stored,
// so changing one loses the user's value.
QList<Setting> settingsOfPane(Pane pane)
{
    switch (pane) {
    case Pane::General:
        return {
            grouped(check("showSystemFontsInLibrary", "Show system fonts in the library"), "Library"),
            check("showConflicts", "Show conflicts in the source list"),
            check("showInfoBadges", "Show information badges"),
            check("showFontStoreLinks", "Show store links"),
            grouped(check("detectOtherManagementApplications", "Warn when another font manager is running"), "Warnings"),
            check("confirmQuit", "Confirm before quitting"),
            grouped(check("useNotificationService", "Show notices through the desktop's notification service"), "Notices"),
            check("showStatusInMenuBar", "Show an icon in the panel while fonts are activated or deactivated"),
        };
    case Pane::Preview:
        return {check("showOpenTypeFeatures", "Apply OpenType features to previews")};
    case Pane::Labels:
        // The labels have no plain settings; their colours and names are handled by the label
        // methods of the controller.
        return {};
    case Pane::Import:
        return {
            grouped(check("manageFonts", "Manage imported fonts in the font folder"), "Managing"),
            choice("manageFontsOption", "Imported fonts are", {"Copied into the font folder", "Moved into the font folder"}),
            grouped(check("activateWhileImporting", "Activate fonts while importing"), "Importing"),
            check("globalShowReportAfterFontImport", "Show a report after each import"),
            check("showImportFromRemovableMediaWarning", "Warn before importing from removable media"),
            check("importCreateMultipleFolders", "Create one set per imported folder"),
        };
    case Pane::Export:
        return {
            check("exportPanelMaintainStructure", "Keep the folder structure of sets when exporting"),
            check("libraryDragToFinderMaintainStructureOption", "Keep the folder structure when dragging fonts out"),
            choice("previewDragToFinderFormat", "Preview image format", {"TIFF", "GIF", "PDF", "JPEG", "PNG"}),
            check("warnBeforeExportingEnabled", "Warn before exporting more than"),
            number("warnBeforeExportingNumber", "fonts", 1, 100000, "warnBeforeExportingEnabled"),
        };
    case Pane::FontRequests:
        return {
            check("fontRequestsEnabled", "Answer font requests of other applications"),
            check("fontRequestsAutoActivate", "Activate requested fonts without asking", "fontRequestsEnabled"),
            check("fontRequestsDontShowIfNoFontFound", "Stay silent when no font is found", "fontRequestsEnabled"),
            check("fontRequestsAllowOther", "Allow requests that no rule matches", "fontRequestsEnabled"),
            check("fontRequestsDeactivateOnAppQuit", "Deactivate requested fonts when the application quits", "fontRequestsEnabled"),
            check("logAllFontRequestsToConsole", "Log every font request"),
        };
    case Pane::Monitoring:
        return {
            check("plugInsActivateAutomatically", "Activate the fonts of opened documents"),
            check("plugInsDeactivateAutomaticallyWhenDocumentCloses", "Deactivate them when the document closes"),
            check("plugInsDeactivateOnAppQuit", "Deactivate them when the application quits"),
            check("logPlugInCommunication", "Log the plug-ins' requests"),
        };
    case Pane::Store:
        return {
            check("storeImportAfterDownloading", "Import fonts after downloading"),
            check("storeActivateDownloadedFonts", "Activate downloaded fonts"),
            check("storeCreateSetForFonts", "Create a set for each purchase"),
        };
    case Pane::Advanced:
        // The position of "Activated anyway" matters: it is the option 2 that makes
        // duplicateActivationOptionDidChange() warn.
        return {
            choice("activationStyle", "Activate fonts", {"Permanently", "Until log-out"}),
            check("alwaysActivateSuitcase", "Activate every font of a suitcase together"),
            check("deactivateAfterRemove", "Deactivate fonts removed from a set"),
            check("warnBeforeActivatingEnabled", "Warn before activating more than"),
            number("warnBeforeActivatingNumber", "fonts", 1, 100000, "warnBeforeActivatingEnabled"),
            check("warnBeforeDeactivatingEnabled", "Warn before deactivating more than"),
            number("warnBeforeDeactivatingNumber", "fonts", 1, 100000, "warnBeforeDeactivatingEnabled"),
            grouped(check("hideActivationWarning", "Handle fonts whose PostScript name is already active without asking"), "Duplicate PostScript names"),
            choice("hideActivationWarningOption", "Such a font is", {"Skipped", "Activated instead", "Activated anyway"}),
            grouped(check("confirmDelete", "Confirm before deleting fonts"), "Library"),
        };
    case Pane::Server:
        return {
            check("useLoginUsernameAsDefaultUsernameForTpxServer", "Use the log-in name as the server user name"),
            check("reactivateActivatedServerFontsOnLaunch", "Activate server fonts again at start"),
            check("fontRequestsDeactivateServerFontsOnAppQuit", "Deactivate server fonts when the application quits"),
            check("warnBeforeDownloadingServerFontsEnabled", "Warn before downloading more than"),
            number("warnBeforeDownloadingServerFontsNumber", "fonts", 1, 100000, "warnBeforeDownloadingServerFontsEnabled"),
        };
    case Pane::Update:
        return {
            check("updateCheckAtStartup", "Check for updates at start"),
            check("updateCheckFrequently", "Check for updates"),
            choice("updateCheckFrequency", "Every", {"Hour", "Day", "Week", "Month"}),
        };
    }
    return {};
}

} // namespace Preferences

// Kept apart from the probing, so the choice depends on its two arguments alone. X11 comes first:
// on "xcb" the key is grabbed directly even when the portal offers shortcuts. Only the answer
// without a back end carries a text, the reason for the user.
GlobalHotKeySupport GlobalHotKeySupport::decide(bool portalHasGlobalShortcuts, const QString &platformName)
{
    if (platformName == QLatin1String("xcb"))
        return {Backend::X11, QString()};
    if (portalHasGlobalShortcuts)
        return {Backend::Portal, QString()};
    return {Backend::None, localizedString("This desktop offers no global shortcuts to applications.")};
}

GlobalHotKeySupport GlobalHotKeySupport::probe()
{
    bool portal = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Asking for the version property tells whether the portal carries the GlobalShortcuts
        // interface, without opening a session or showing a dialog.
        QDBusInterface properties(QStringLiteral("org.freedesktop.portal.Desktop"),
                                  QStringLiteral("/org/freedesktop/portal/desktop"),
                                  QStringLiteral("org.freedesktop.DBus.Properties"), bus);
        // The call blocks, so a portal that does not answer may hold it up for a second and no
        // longer.
        properties.setTimeout(1000);
        const QDBusReply<QDBusVariant> version =
            properties.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                            QStringLiteral("version"));
        // The number itself is not looked at; any valid answer means that the interface is there.
        portal = version.isValid();
    }
    return decide(portal, QGuiApplication::platformName());
}

PreferencesController *PreferencesController::s_shared = nullptr;

// Created at the first use and kept until resetShared().
PreferencesController &PreferencesController::sharedController()
{
    if (!s_shared)
        s_shared = new PreferencesController;
    return *s_shared;
}

// References from sharedController() end with the object; the next call there makes a new one with
// its state at the defaults.
void PreferencesController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

PreferencesController::PreferencesController() = default;
PreferencesController::~PreferencesController() = default;

// The three values are stored before the signal, so a listener that asks isPaneEnabled() gets the
// new answers. The selection moves after it, so during the signal the selected pane may be one
// that is disabled.
void PreferencesController::setServerRestrictions(bool showLibrary, bool disableClientUpdates,
                                                  int serverCount)
{
    m_showLibrary = showLibrary;
    m_disableClientUpdates = disableClientUpdates;
    m_serverCount = serverCount;
    emit paneEnablingChanged();
    switchToGeneralOrPreviewIfSelectedIsDisabled();
}

// Preview is open in every case, which gives the selection a place to go. Without the library,
// Update is the only other pane that can stay open, as it depends on the client updates alone.
bool PreferencesController::isPaneEnabled(Pane pane) const
{
    switch (pane) {
    case Pane::Preview: return true;
    case Pane::Server: return m_showLibrary && m_serverCount > 0;
    case Pane::Update: return !m_disableClientUpdates;
    default: return m_showLibrary;
    }
}

// The result tells whether the pane is showing, not whether it changed: selecting the current pane
// again returns true without a signal, and a disabled one leaves the selection alone.
bool PreferencesController::showPane(Pane pane)
{
    if (!isPaneEnabled(pane))
        return false;
    if (pane != m_selected) {
        m_selected = pane;
        emit selectedPaneChanged(pane);
    }
    return true;
}

void PreferencesController::switchToGeneralOrPreviewIfSelectedIsDisabled()
{
    if (isPaneEnabled(m_selected))
        return;
    // With the library hidden General is disabled too, and Preview takes its place; one of the two
    // always accepts.
    showPane(isPaneEnabled(Pane::General) ? Pane::General : Pane::Preview);
}

QString PreferencesController::applicationPath()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

// The log-in items are looked up by the file name of the program, not by its path. The check
// before adding keeps a second entry from appearing when the program is already listed.
void PreferencesController::setOpenAtLogin(bool open)
{
    const LoginItemsController &items = LoginItemsController::sharedController();
    const QString path = applicationPath();
    const QString name = QFileInfo(path).fileName();
    if (!open)
        items.removeApplicationWithNameFromLoginItems(name);
    else if (!items.isApplicationWithNameInLoginItems(name))
        items.addApplicationWithPath(path, false, false);
    // The preference is taken from the list as it is now, so it stays off when adding did not
    // work.
    loginItemsListDidChange();
}

// The list of log-in items decides and the preference follows it. Nothing is written when both
// agree already.
void PreferencesController::loginItemsListDidChange()
{
    const bool present = LoginItemsController::sharedController().isApplicationWithNameInLoginItems(
        QFileInfo(applicationPath()).fileName());
    if (prefs().boolForKey(QStringLiteral("openAtLogin")) != present)
        prefs().setBool(present, QStringLiteral("openAtLogin"));
}

QString PreferencesController::desktopEntryName()
{
    return QStringLiteral("com.velmora.Typarium.desktop");
}

QStringList PreferencesController::fontMimeTypes()
{
    // Aliases resolve to their canonical names; types the database lacks are left out.
    QMimeDatabase db;
    QStringList types;
    for (const char *name : kFontMimeTypes) {
        // Several of the names can lead to one canonical type, for example application/x-font-ttf
        // and font/ttf, so a type already in the list is skipped.
        const QMimeType type = db.mimeTypeForName(QLatin1String(name));
        if (type.isValid() && !types.contains(type.name()))
            types << type.name();
    }
    return types;
}

// Switching on goes through xdg-mime, switching off edits the user's file directly and needs
// neither the tool nor a desktop entry. False means that the change was not carried out.
bool PreferencesController::setDefaultHandlerForFontFiles(bool on)
{
    const QStringList types = fontMimeTypes();
    if (!on)
        return removeDefaultsNaming(desktopEntryName(), types);
    // The entry has to exist before it is named as the default, or the desktop would have nothing
    // to start.
    if (!ensureDesktopEntry())
        return false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) {
        qWarning("xdg-mime is missing: the default application for font files stays as it is");
        return false;
    }
    QProcess process;
    // One call sets all the types: "default", the entry, then each type as an argument of its own.
    process.start(tool, QStringList{QStringLiteral("default"), desktopEntryName()} + types);
    // Blocks for up to 30 seconds. A tool that did not start or ran out of time fails in the first
    // test, and the exit code is read only after a normal exit, as it means nothing after a crash.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << "xdg-mime default failed:" << process.readAllStandardError().trimmed();
        return false;
    }
    return true;
}

// True only when every one of our types has us as its default in the user's file; a single type
// given to another application makes it false. A file that cannot be opened reads as false as
// well.
bool PreferencesController::isDefaultHandlerForFontFiles()
{
    QFile file(mimeappsPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList named;
    bool inDefaults = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')))
            inDefaults = trimmed == QLatin1String("[Default Applications]");
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (inDefaults && eq > 0
            && trimmed.mid(eq + 1).split(QLatin1Char(';')).value(0) == desktopEntryName())
            named << trimmed.left(eq);
    }
    const QStringList types = fontMimeTypes();
    // all_of is true for an empty list, so without any known font type the answer would be yes if
    // this were not tested first.
    return !types.isEmpty() && std::all_of(types.cbegin(), types.cend(),
                                           [&](const QString &t) { return named.contains(t); });
}

// Warns once when the third choice, "Activated anyway", is taken. Reporting the same option again
// stays silent, while changing to another option and back warns anew.
void PreferencesController::duplicateActivationOptionDidChange(int option)
{
    if (option != 2) {
        m_duplicateWarningShown = false;
        return;
    }
    if (m_duplicateWarningShown)
        return;
    // Set before the alert opens, so a change reported while it is still on screen brings up no
    // second one.
    m_duplicateWarningShown = true;
    Prompt::current().alert(localizedString("Warning"),
                            localizedString("Activating a font with a PostScript name of a font which "
                                            "is already activated can confuse the system and all "
                                            "applications."),
                            {localizedString("OK")}, Prompt::Style::Critical);
}

// The answer is the index of the button: 0 restores colours and names, 1 cancels, 2 restores the
// colours only. The order of the buttons and the tests below belong together. The result is false
// only for a cancel.
bool PreferencesController::resetLabels()
{
    const int answer = Prompt::current().alert(
        localizedString("Warning"),
        localizedString("Do you really want to restore the default values for the labels? Please "
                        "note that this action cannot be undone!"),
        {localizedString("Restore All"), localizedString("Cancel"), localizedString("Restore Colors Only")},
        Prompt::Style::Critical);
    if (answer == 1)
        return false;
    restoreLabelColors();
    if (answer == 0)
        restoreLabelNames();
    return true;
}

void PreferencesController::restoreLabelColors()
{
    // The colours are written back from the application's defaults, whereas the names are simply
    // removed from the store.
    const QVariantMap defaults = applicationDefaults();
    for (const char *color : kLabelColors) {
        const QString key = QStringLiteral("labelColor") + QLatin1String(color);
        prefs().setObject(defaults.value(key), key);
    }
    // One notification after the loop covers all the colours, so observers do not refresh for each
    // of them.
    labelColorDidChange();
}

// Removing the stored name brings back whatever the preference yields when the user has set
// nothing.
void PreferencesController::restoreLabelNames()
{
    for (const char *color : kLabelColors)
        prefs().removeObjectForKey(QStringLiteral("labelName") + QLatin1String(color));
    labelNameDidChange();
}

void PreferencesController::labelColorDidChange()
{
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("labelColorPreferencesChanged"));
}

void PreferencesController::labelNameDidChange()
{
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("labelNamesPreferencesChanged"));
}

// Turns the stored pair into portable text. Key code 70 with the modifiers 0x1800 is 0x1000 for
// Control plus 0x800 for Option, which gives "Ctrl+Alt+F".
QString PreferencesController::hotKeyText()
{
    const QVariantMap stored = prefs().dictionaryForKey(QStringLiteral("hotKey2"));
    // A missing entry reads as -1, so no stored hot key and a code of 0 both end in the empty
    // text.
    const int keyCode = int(stored.value(QStringLiteral("keyCode"), -1).toLongLong());
    if (keyCode <= 0)
        return {};
    const int flags = int(stored.value(QStringLiteral("modifiers")).toLongLong());
    // The code is a Qt key value, so the Qt modifier bits can be combined with it directly. The
    // Command flag stands for Meta and the Option flag for Alt, the same pairs as in
    // setHotKeyText().
    int combination = keyCode;
    if (flags & kControlKey)
        combination |= Qt::ControlModifier;
    if (flags & kOptionKey)
        combination |= Qt::AltModifier;
    if (flags & kShiftKey)
        combination |= Qt::ShiftModifier;
    if (flags & kCmdKey)
        combination |= Qt::MetaModifier;
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}

// The inverse of hotKeyText(). It only stores the combination; initHotKey() has to run afterwards
// for the new key to take effect.
void PreferencesController::setHotKeyText(const QString &portableText)
{
    const QKeySequence sequence = QKeySequence::fromString(portableText, QKeySequence::PortableText);
    // Empty text removes the entry, which hotKeyText() then reads as no hot key.
    if (sequence.isEmpty()) {
        prefs().removeObjectForKey(QStringLiteral("hotKey2"));
        return;
    }
    // Only the first chord is stored; "Ctrl+K, Ctrl+F" keeps Ctrl+K.
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    int flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= kControlKey;
    if (modifiers & Qt::AltModifier)
        flags |= kOptionKey;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShiftKey;
    if (modifiers & Qt::MetaModifier)
        flags |= kCmdKey;
    prefs().setObject(QVariantMap{{QStringLiteral("keyCode"), qint64(combination.key())},
                                  {QStringLiteral("modifiers"), qint64(flags)}},
                      QStringLiteral("hotKey2"));
}

// Puts the stored hot key into force and can be called again after each change, because the helper
// objects are made once and used again. False means that no key is stored or that the back end did
// not take it.
bool PreferencesController::initHotKey()
{
    const QString text = hotKeyText();
    if (text.isEmpty()) {
        // Either back end may hold the previous key, so both let go of it.
        if (m_hotKey)
            m_hotKey->unregisterKey();
        if (m_portalHotKey)
            m_portalHotKey->release();
        return false;
    }
    const QKeySequence sequence(text, QKeySequence::PortableText);
    if (GlobalHotKeySupport::probe().backend == GlobalHotKeySupport::Backend::Portal) {
        if (!m_portalHotKey) {
            m_portalHotKey = new PortalGlobalShortcut(this);
            connect(m_portalHotKey, &PortalGlobalShortcut::activated, this, &PreferencesController::hotKeyPressed);
            connect(m_portalHotKey, &PortalGlobalShortcut::bound, this, &PreferencesController::hotKeyBound);
        }
        // True here means only that the request is on its way; the portal's answer arrives later
        // through hotKeyBound().
        return m_portalHotKey->bind(sequence);
    }
    if (!m_hotKey) {
        m_hotKey = new GlobalHotKey(this);
        connect(m_hotKey, &GlobalHotKey::activated, this, &PreferencesController::hotKeyPressed);
    }
    // The answers X11 and None both lead here, and the result is that of the registration itself,
    // known at once.
    return m_hotKey->registerKey(sequence);
}

bool PreferencesController::runsInAdminFreeMode()
{
    return AuthController::runsInAdminFreeMode();
}

// Returns the mode in force afterwards, which need not be the one asked for, so the caller can set
// its check box from the result.
bool PreferencesController::setAdminFreeMode(bool on)
{
    const bool before = runsInAdminFreeMode();
    if (on == before)
        return before;
    // Only switching on asks first. Any answer but the first button, OK, leaves the mode as it
    // was.
    if (on
        && Prompt::current().alert(
               localizedString("Note"),
               localizedString("When enabling this option, you will be able to perform the following operations "
                               "without entering a password: Clean font caches, Clean application font caches and "
                               "Clean System Fonts folders. Please note that this mode will be automatically "
                               "disabled after installing an update of Typarium."),
               {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Critical)
               != 0)
        return before;
    const HelperRun run = AuthController::setAdminFreeMode(on);
    // A cancel or denial was answered by the authorisation itself; a failure of the helper
    // is said here, since the check box alone would hide it.
    if (!run.succeeded() && run.outcome != HelperRun::Outcome::Cancelled
        && run.outcome != HelperRun::Outcome::Denied)
        Prompt::current().alert(localizedString("Error"), AuthController::messageForRun(run),
                                {localizedString("OK")}, Prompt::Style::Critical);
    // Read again instead of returning the request, as the helper may have been cancelled, denied
    // or may have failed.
    return runsInAdminFreeMode();
}

// Runs after the value was stored and does not store it itself. Keys that match no branch need no
// action here.
void PreferencesController::settingDidChange(const QString &key)
{
    if (key == QLatin1String("updateCheckFrequently") || key == QLatin1String("updateCheckFrequency")) {
        UpdateController::sharedController().frequencyDidChange();
    } else if (key == QLatin1String("hideActivationWarningOption")) {
        // The option is read back from the preferences, so it has to be written before this call.
        duplicateActivationOptionDidChange(int(prefs().integerForKey(key)));
    } else if (key.startsWith(QLatin1String("labelColor"))) {
        // Matched by the beginning, so one branch serves the keys of all the colours, such as
        // labelColorRed; the names below work the same way.
        labelColorDidChange();
    } else if (key.startsWith(QLatin1String("labelName"))) {
        labelNameDidChange();
    } else if (key == QLatin1String("showSystemFontsInLibrary") || key == QLatin1String("showConflicts")
               || key == QLatin1String("showInfoBadges") || key == QLatin1String("showFontStoreLinks")
               || key == QLatin1String("showOpenTypeFeatures")) {
        // These settings change how the library is displayed, and the key goes along so that a
        // listener can tell which one it was.
        emit libraryDisplayChanged(key);
    }
}
