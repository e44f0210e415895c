#pragma once

#include <functional>

#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <stdexcept>

// Raised on purpose from the debug menu: it must reach the error-report question.
struct TestException : std::runtime_error
{
    TestException() : std::runtime_error("Test") {}
};

// The settings every conversation with the maker's web services needs: the store addresses
// of the current stage, the parameters store requests carry and the user-agent text; and the
// developer and test modes with their debug menu and window. Without either mode every
// address comes from the live set, read from the configuration resource. The modes are fixed
// for the life of the process; the accessors may be read from any thread.
class CoreController
{
public:
    // The stages, numbered as their debug-menu items are tagged and as the stage preference
    // stores them.
    enum Stage { Live = 900, Test = 901, Development = 902 };
    // The developer-options items.
    enum DeveloperOption { LogImageLoading = 911, DisableStoreCache = 912 };
    // The item that is enabled only in developer mode.
    static constexpr int kDeveloperOnlyTag = 9013;

    static CoreController &sharedController();
    // The modes as given (tests); the shared one reads them from the preferences and the
    // configuration resource.
    CoreController(bool developerMode, bool testMode);

    QString storeURL() const;
    QString storeSSLURL() const;
    QString storeWebsiteURL() const;
    // Parameters appended to store requests: the signed-in customer's key (when one is signed
    // in), then the platform, version and language suffix.
    QString storeAdditionalURL() const;
    QString storeAdditionalURLSuffix() const;
    QString userAgent() const;
    // The signed-in customer's sign-in key; empty when nobody is signed in.
    void setStoreSignInKey(const QString &key);
    QString storeSignInKey() const;
    QString tpxLanguage() const;
    QString previewDate() const { return m_previewDate; }
    QString previewDay() const { return m_previewDay; }
    QString previewMonth() const { return m_previewMonth; }
    QString previewTimeZone() const { return m_previewTimeZone; }

    bool devMode() const { return m_developerMode; }
    // The modes read again from the preferences and the configuration; tests that turn the
    // developer mode on and off call this, since the shared one reads them once.
    void reloadModes();
    bool testMode() const { return m_testMode; }
    // Whether the debug menu exists.
    bool hasDebugMenu() const { return m_developerMode || m_testMode; }

    // --- The debug menu's state ---
    // The marked stage item; the stage in use is live without either mode.
    Stage markedStage() const;
    Stage currentStage() const;
    // Marks the chosen stage; the development stage cannot be chosen in test mode alone.
    void toggleStoreSystem(int tag);
    bool isOptionMarked(DeveloperOption option) const;
    void toggleState(DeveloperOption option);
    bool shouldLogImageLoading() const;
    // Both font-server logging preferences: 0 neither on, 1 exactly one (mixed), 2 both.
    static int serverLoggingState();
    // Not fully on: both on; on: both off. Tells the servers through the listener their
    // seam registers once it exists (before that there is no connection to tell).
    static void toggleServerLogging();
    static void setServerLoggingListener(std::function<void()> listener);
    bool validateMenuItem(int tag) const;
    // The stored stage and debug-window preference, taken when the menu is made.
    void loadMenuState();
    bool debugWindowWasVisible() const;
    // At quit: keeps the stage and whether the debug window was open.
    void applicationWillTerminate(bool debugWindowVisible) const;

    // The preference keys of the stage and of the debug window (built-in settings).
    static QString stagePreferenceKey();
    static QString debugWindowPreferenceKey();

private:
    CoreController();
    QString stageValue(const char *liveKey, const char *testKey, const char *devKey) const;

    QString m_version;
    QString m_language;
    QString m_previewDate;
    QString m_previewDay;
    QString m_previewMonth;
    QString m_previewTimeZone;
    bool m_developerMode = false;
    bool m_testMode = false;
    mutable QMutex m_mutex;
    Stage m_markedStage = Live;
    bool m_logImageLoading = false;
    bool m_disableStoreCache = false;
    QString m_signInKey;
};
