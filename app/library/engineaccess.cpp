#include "library/engineaccess.h"

#include <QDebug>

#include <atomic>

namespace {

// An installed object wins over the shared one; without either the headless one answers.
template <class Interface>
class Installation
{
public:
    // Each pointer is loaded once into a local and that copy is both tested and used. Loading it
    // again for the return could give null if another thread calls the setter in between. The
    // reference does not keep the object alive, so an installed object must outlast those who
    // still use it.
    Interface &current(Interface &headless) const
    {
        if (Interface *installed = m_installed.load())
            return *installed;
        // The function is called on each request and its result is not kept, so a replaced shared
        // object is picked up by the next call.
        if (Interface &(*shared)() = m_shared.load())
            return shared();
        return headless;
    }
    // Null is a valid value: the next current() falls through to the shared function.
    void setCurrent(Interface *installed) { m_installed.store(installed); }
    void setShared(Interface &(*shared)()) { m_shared.store(shared); }

private:
    std::atomic<Interface *> m_installed{nullptr};
    std::atomic<Interface &(*)()> m_shared{nullptr};
};

void warnOnce(const char *what)
{
    // exchange sets the flag and returns its old value in one step, so of several threads arriving
    // together just one sees false and prints.
    static std::atomic_bool warned{false};
    if (!warned.exchange(true))
        qWarning("typarium: no library engine is installed; %s is dropped", what);
}

// Lookups return null or empty values, which callers must handle anyway for an unknown path or ID.
// Only the two calls that add fonts warn; the other changes are dropped silently.
class NoEngine final : public EngineAccess
{
public:
    void _addInitialFonts(FontList, const FontContainerList &) override { warnOnce("the loaded library"); }
    void addFont(const FontPtr &) override { warnOnce("a new face"); }
    void _changeContainer(const FontContainerPtr &, const QString &, const QString &) override {}
    void _moveContainersToActivationSet(const FontContainerList &, int) override {}
    FontContainerPtr containerForPath(const QString &) const override { return {}; }
    FontContainerPtr containerWithContainerID(quint64) const override { return {}; }
    FontContainerPtr containerWithFontDescriptor(const FontDescriptor &) const override { return {}; }
    bool fontsContainFont(const FontPtr &) const override { return false; }
    bool fileIsInUseWithOtherFontThan(const Font &) const override { return false; }
    bool fileIsInUseWithOtherFontThan(const FontContainer &) const override { return false; }
    FontList allFonts() const override { return {}; }
    FontContainerList allContainersWhere(const std::function<bool(const FontContainer &)> &) const override
    {
        return {};
    }
    FontContainerList containers() const override { return {}; }
    qsizetype numberOfContainers() const override { return 0; }
    FontContainerList systemFonts() const override { return {}; }
    FontContainerList lastImportedFonts() const override { return {}; }
    FontContainerList nimbrelContainers() const override { return {}; }
    FontContainerList containersActivatedPermanently() const override { return {}; }
    FontContainerList containersActivatedTillLogOut() const override { return {}; }
    FontContainerList containersActivatedTillQuit() const override { return {}; }
    const QString &metadataCacheFolder() const override { return m_empty; }
    const QStringList &systemFolders() const override { return m_none; }
    const QStringList &systemFolderNames() const override { return m_none; }
    bool _pathIsInSystemFolder(const QString &) const override { return false; }
    bool pathIsOnValidVolume(const QString &) const override { return false; }
    QString _vendorNameForID(quint32) const override { return {}; }
    // Nobody is there to ask: the rest of the files are not given up.
    bool shouldProceedMoveOrCopyProcessAfterError(const QString &, bool) override { return true; }
    bool serverItemIsLoggedIn(const SpecialSet *) const override { return false; }
    QString serverItemTitle(const SpecialSet *) const override { return {}; }

private:
    // The getters above return references, so the empty values have to be members that live as
    // long as the object; a temporary would be gone on return.
    const QString m_empty{};
    const QStringList m_none{};
};

class NoRequestRules final : public RequestRulesAccess
{
public:
    void reloadDefaultRulesAndCommit(bool, DBController *) override { warnOnce("the default request rules"); }
    void addRulesFromDatabaseAndSave(const QString &) override { warnOnce("the imported request rules"); }
    void setIgnoreList(const QList<Rule> &) override {}
};

class NoStreaming final : public StreamingAccess
{
public:
    bool isNimbrelPath(const QString &) const override { return false; }
};

// The pointers start as constants, before any dynamic initialisation runs, so a setter called from
// another static object's constructor is not overwritten later.
Installation<EngineAccess> engines;
Installation<RequestRulesAccess> requestRules;
Installation<StreamingAccess> streamings;

} // namespace

// A plain, case-sensitive text prefix; symbolic links are not followed. The closing slash matters:
// /usr/share/fonts/a.ttf matches, /usr/share/fonts-extra/a.ttf does not.
bool EngineAccess::pathIsSystemFont(const QString &path)
{
    // The fonts the distribution installs and updates.
    return path.startsWith(QLatin1String("/usr/share/fonts/"));
}

EngineAccess &EngineAccess::current()
{
    // Static because a reference to it leaves the function; it is built on the first call, which
    // C++ makes thread-safe.
    static NoEngine headless;
    return engines.current(headless);
}

void EngineAccess::setCurrent(EngineAccess *engine)
{
    engines.setCurrent(engine);
}

void EngineAccess::setShared(EngineAccess &(*shared)())
{
    engines.setShared(shared);
}

RequestRulesAccess &RequestRulesAccess::current()
{
    static NoRequestRules headless;
    return requestRules.current(headless);
}

void RequestRulesAccess::setCurrent(RequestRulesAccess *rules)
{
    requestRules.setCurrent(rules);
}

void RequestRulesAccess::setShared(RequestRulesAccess &(*shared)())
{
    requestRules.setShared(shared);
}

StreamingAccess &StreamingAccess::current()
{
    static NoStreaming headless;
    return streamings.current(headless);
}

void StreamingAccess::setCurrent(StreamingAccess *streaming)
{
    streamings.setCurrent(streaming);
}

void StreamingAccess::setShared(StreamingAccess &(*shared)())
{
    streamings.setShared(shared);
}
