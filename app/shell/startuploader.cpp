#include "shell/startuploader.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/localization.h"
#include "library/dbcontroller.h"
#include "library/fontlanguagecontroller.h"
#include "shell/userdefaults.h"

#include <QMetaObject>

#include <malloc.h>

namespace {

// glibc's default top padding.
constexpr int kDefaultTopPad = 128 * 1024;
// A thread's malloc heap is at most this large; the padding makes each new one usable whole.
constexpr int kHeapTopPad = 64 * 1024 * 1024;

} // namespace

StartupLoader::StartupLoader(QObject *parent) : QObject(parent) {}

StartupLoader::~StartupLoader()
{
    join();
}

void StartupLoader::start(const Options &options, std::function<void()> loadControllers)
{
    if (m_thread.joinable())
        return;
    m_running = true;
    // The load allocates hundreds of megabytes on this worker's own malloc heaps. Without
    // padding glibc makes a heap usable one page at a time, an mprotect each, and every one
    // interrupts the other threads for a TLB flush. The padding is set before the worker's
    // first heap exists and put back once the library is in memory.
    mallopt(M_TOP_PAD, kHeapTopPad);
    m_thread = std::thread([this, options, load = std::move(loadControllers)] {
        run(options, load);
    });
}

void StartupLoader::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void StartupLoader::setStatus(const char *status)
{
    const QString text = localizedString(status);
    QMetaObject::invokeMethod(this, [this, text] { emit statusChanged(text); },
                              Qt::QueuedConnection);
}

void StartupLoader::run(const Options &options, const std::function<void()> &loadControllers)
{
    FontController &engine = FontController::sharedController();
    DBController &db = DBController::sharedController();
    // The language table that the feature analysis needs is read (made, the first time)
    // beside the load instead of after it.
    std::thread languages([] { FontLanguageController::sharedController(); });
    setStatus("Loading Fonts...");
    if (engine.numberOfContainers() == 0) {
        db._loadAllFontsFromDB(&engine);
        setStatus("Checking Activated Fonts...");
        engine.__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    }
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (options.optimizeDatabase) {
        setStatus("Optimizing Database...");
        db.executeSqlQuery(QStringLiteral("VACUUM"));
    }
    if (db.needsReindexForSpotlight()) {
        setStatus("Reindex for Spotlight...");
        engine.reindexForSpotlight();
    }
    setStatus("Loading Resources...");
    engine._loadLastImportedPaths();
    if (loadControllers)
        EngineBridge::onMainThread(loadControllers, true);

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("crashedWhileLoadingFonts"))) {
        defaults.setBool(false, QStringLiteral("crashedWhileLoadingFonts"));
        defaults.synchronize();
    }
    setStatus("Analyzing Fonts for features...");
    languages.join();
    FontLanguageController::sharedController()
        .updateSupportedLanguageIdsAndOpentypeFeaturesForAllFontsOnServer();

    m_running = false;
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}
