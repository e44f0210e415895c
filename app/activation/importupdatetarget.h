#pragma once

#include <QString>

#include <functional>
#include <memory>

class FontImportReportInfo;
class SourceItem;

// The receiver of an import's progress and of the library engine's requests to the main
// window (progress sheet, selection, refreshes). Every call arrives on the main thread. The
// main window controller implements all of it; other targets (the setup assistant's import
// page) implement the progress calls they need. The defaults do nothing.
class ImportUpdateTarget
{
public:
    virtual ~ImportUpdateTarget() = default;

    // Whether this is the main window controller (the default target).
    virtual bool isMainWindowController() const { return false; }
    // Whether this is the setup assistant's import page (no desktop notice at the end).
    virtual bool isSetupAssistantPage() const { return false; }

    // --- Import progress ---
    virtual void startImportingSomeFonts() {}
    virtual void startImportingCountedFonts(int count) { (void)count; }
    virtual void setLoadingFontNamed(const QString &fileName) { (void)fileName; }
    virtual void importCancel() {}
    virtual void analyzingFontsFinished() {}
    virtual void setFontImportReportInfo(const std::shared_ptr<FontImportReportInfo> &info)
    {
        (void)info;
    }

    // --- Main window work the engine asks for ---
    virtual bool startSomeActionAsSheetWithMessage(const QString &message)
    {
        (void)message;
        return true;
    }
    virtual void stopSomeSheetAction() {}
    virtual std::shared_ptr<SourceItem> selectedSourceItem() const { return {}; }
    virtual void selectSourceItem(const std::shared_ptr<SourceItem> &item) { (void)item; }
    virtual void reloadSourceList() {}
    virtual void refreshFontList() {}
    virtual void expandSourceItem(const std::shared_ptr<SourceItem> &item) { (void)item; }
    // An activation (type 0) or deactivation of `count` fonts was queued; each is followed
    // by one removeFontActionStatus when it has ended.
    virtual void showFontActionStatus(qint64 count, int type) { (void)count; (void)type; }
    virtual void removeFontActionStatus() {}
};

// How the library engine's worker threads reach the main thread and the user. One place, so
// that the alert panels and desktop notices of the shell take over here.
namespace EngineBridge {

// Runs the work on the main thread: at once when called there (or when no application
// object exists), else queued, waiting for it when asked.
void onMainThread(const std::function<void()> &work, bool wait = true);
// Alerts from a worker thread; they block until answered. Answer: index of the button.
int criticalAlertPanelFromThread(const QString &title, const QString &message,
                                 const QStringList &buttons);
int informationalAlertPanelFromThread(const QString &title, const QString &message,
                                      const QStringList &buttons);
// A desktop notice; nothing happens when no notice service is there.
void postDesktopNotice(const QString &title, const QString &message);
// "Changed number of fonts" to the host plug-ins.
void numberOfFontsChanged();

} // namespace EngineBridge
