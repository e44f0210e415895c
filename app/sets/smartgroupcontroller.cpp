/*
 * Finds the fonts and containers that match each smart set's rules and keeps those results
 * current. A full refresh snapshots rules and fonts on the calling thread, evaluates them on a
 * worker and puts the results on the sets through a queued call. It leaves behind per-set face
 * counts from which later changes of a few containers are applied incrementally. Server sets are
 * evaluated directly on the caller's thread. Two sorted font lists, shared with compiled rules,
 * are replaced rather than edited. A generation number discards results made for an earlier
 * engine.
 */
#include "sets/smartgroupcontroller.h"
#include "sets/smartsetrefreshhold.h"

#include <QTimeZone>

#include "library/engineaccess.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <future>
#include <unordered_map>
#include <unordered_set>

// What the last full refresh found, kept so that a change of a few containers is applied
// without looking at the others: each container's position and, per smart set, the number
// of its faces that matched.
struct SmartGroupController::LocalState
{
    // Inverse of containerAt: a container mapped to slot i is the one at containerAt[i].
    std::unordered_map<const FontContainer *, quint32> slotOf;
    // Keeps the containers alive: no other container can take a known address.
    std::vector<FontContainerPtr> containerAt;
    struct PerSet
    {
        // Holding the set keeps its address from being reused, since the map below finds sets by
        // address.
        std::shared_ptr<FontSet> set;
        // Matching faces per container slot; 0 means the container is not a member. It may be
        // shorter than containerAt when containers were added since, and is extended before use.
        std::vector<quint16> counts;
    };
    std::unordered_map<const FontSet *, PerSet> sets;

    quint32 slotFor(const FontContainerPtr &container)
    {
        // A new container gets the next free slot and a known one keeps its own, so counts already
        // stored under a slot stay valid. With 40 containers known, a new one becomes slot 40.
        const auto [it, added] = slotOf.emplace(container.get(), quint32(containerAt.size()));
        if (added)
            containerAt.push_back(container);
        return it->second;
    }
};

// Reuses what one refresh computed: the faces each referenced smart set matches.
class SmartGroupController::RefreshContext final : public SmartGroupCompileContext
{
public:
    // rules: the smart sets' rules as the main thread saw them, for a refresh on a worker.
    explicit RefreshContext(const FontList &fonts, const RuleSnapshot *rules = nullptr)
        : m_fonts(fonts), m_rules(rules)
    {
    }

    // Each face's container and that container's position, made once per refresh so that a
    // set marks its containers in a flat array instead of a hash set.
    void prepare()
    {
        // After this, m_containers and m_containerSlots run parallel to the font list. Two faces
        // of one container and one face of another give the slots 0, 0, 1; a face without a
        // container gets -1.
        m_containers.reserve(size_t(m_fonts.size()));
        m_containerSlots.reserve(size_t(m_fonts.size()));
        m_slotOf.reserve(size_t(m_fonts.size()));
        for (const FontPtr &font : m_fonts) {
            FontContainerPtr container = font->container();
            int slot = -1;
            if (container) {
                const auto [it, added] = m_slotOf.emplace(container.get(), quint32(m_slotOf.size()));
                if (added)
                    m_containerAt.push_back(container);
                slot = int(it->second);
            }
            m_containers.push_back(std::move(container));
            m_containerSlots.push_back(slot);
        }
    }
    const FontContainerPtr &containerAt(qsizetype i) const { return m_containers[size_t(i)]; }
    int slotAt(qsizetype i) const { return m_containerSlots[size_t(i)]; }
    size_t slotCount() const { return m_slotOf.size(); }

    SmartGroupRuleDicts rulesOfSmartSet(const FontSet &set, bool *mustMatchAll) override
    {
        // Sets missing from the snapshot, and refreshes without one, read the rules from the set
        // itself.
        if (m_rules) {
            const auto it = m_rules->constFind(&set);
            if (it != m_rules->cend()) {
                *mustMatchAll = it->second;
                return it->first;
            }
        }
        return SmartGroupCompileContext::rulesOfSmartSet(set, mustMatchAll);
    }

    std::shared_ptr<const MatchedFonts> matchedFontsOfSmartSet(
        const FontSet &set, const SmartGroupRuleList &rules, bool mustMatchAll) override
    {
        // The cache holds for this context's font list alone, so a context must not outlive its
        // refresh or serve another list.
        const auto it = m_cache.constFind(&set);
        if (it != m_cache.cend())
            return *it;
        auto matched = std::make_shared<MatchedFonts>();
        matched->reserve(size_t(m_fonts.size()) / 4);
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            // A context that skipped prepare() has no container array; the container is then
            // fetched from the face.
            const FontContainerPtr &container = m_containers.empty() ? FontContainerPtr() : m_containers[size_t(i)];
            const FontContainerPtr owner = container ? container : m_fonts.at(i)->container();
            // Faces in the system folder are not filtered out here. Whoever reads the cached
            // result has to apply that setting.
            if (owner && SmartGroupController::fontMatchesAll(*m_fonts.at(i), *owner, mustMatchAll, rules))
                matched->append(m_fonts.at(i).get());
        }
        // finish() comes after the last append and before the result is shared, since from then on
        // it is handed out as const.
        matched->finish();
        m_cache.insert(&set, matched);
        return matched;
    }

    std::shared_ptr<const MatchedFonts> cached(const FontSet &set) const
    {
        // Null when no rule compiled so far in this refresh has referred to the set.
        return m_cache.value(&set);
    }

    // Hands the container positions to the state an incremental refresh continues from.
    void moveSlotsInto(LocalState &state)
    {
        // Call this after the evaluation: slotCount() reads the map that is moved away here.
        state.slotOf = std::move(m_slotOf);
        state.containerAt = std::move(m_containerAt);
    }

private:
    // A reference, so the list has to outlive the context.
    const FontList &m_fonts;
    const RuleSnapshot *m_rules;
    QHash<const FontSet *, std::shared_ptr<const MatchedFonts>> m_cache;
    std::vector<FontContainerPtr> m_containers;
    std::vector<int> m_containerSlots;
    std::unordered_map<const FontContainer *, quint32> m_slotOf;
    std::vector<FontContainerPtr> m_containerAt;
};

// One smart set as evaluated, before it is put on the set.
struct SmartGroupController::SetOutcome
{
    // The result for one set. containers and index hold the same members, once in list order and
    // once for lookup, while count is in faces and not in containers. A set without usable rules
    // keeps the zero and empty values, which clears its old members when applied.
    std::shared_ptr<FontSet> set;
    bool reachesTTL = false;
    quint64 count = 0;
    FontContainerList containers;
    std::unordered_set<const FontContainer *> index;
    std::vector<quint16> counts;
};

// Carries a worker's results to the main thread: the outcomes to put on the sets and the state
// that later incremental refreshes build on.
struct SmartGroupController::FullRefresh
{
    std::vector<SetOutcome> outcomes;
    std::shared_ptr<LocalState> state;
};

namespace {

// Full refreshes asked for while Typarium starts (see SmartSetRefreshHold).
struct RefreshHold
{
    // While held is true, startFullRefresh only sets asked, so any number of requests ends in one
    // refresh at the release.
    bool held = false;
    bool asked = false;
};
RefreshHold s_hold;

bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is no event loop to post to, so the calling thread counts as
    // the main one.
    return !app || QThread::currentThread() == app->thread();
}

// Frees what the main thread no longer needs on a pooled thread: large member lists take
// milliseconds to free.
template <typename T>
void freeElsewhere(std::shared_ptr<T> garbage)
{
    // Moved, not copied: the last reference must not be left behind here. Without a thread
    // it is freed here after all.
    std::function<void()> release = [garbage = std::move(garbage)]() mutable { garbage.reset(); };
    if (!Threads::WorkerPool::shared().start(std::move(release)))
        release();
}

} // namespace

SmartGroupController &SmartGroupController::sharedController()
{
    // The lock covers test and creation, so two threads that ask first at the same time get the
    // same controller.
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new SmartGroupController();
    return *s_shared;
}

SmartGroupController::SmartGroupController()
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this,
            [this] { refreshSmartGroupsWithTimerelatedRules(true); });
    // Linux posts no notice when the clock or the time zone changes: look once a minute
    // for a new zone or a wall clock that jumped against the monotonic one.
    m_clockCheckTimer.setInterval(60 * 1000);
    connect(&m_clockCheckTimer, &QTimer::timeout, this, [this] {
        if (clockOrTimeZoneChanged())
            refreshSmartGroupsWithTimerelatedRules(true);
    });
    // The first call has nothing to compare with; it only records zone and clocks for the checks
    // that follow.
    clockOrTimeZoneChanged();
    // Timers fire only on the thread they live on: that is the main thread, whichever thread
    // (an import, say) first asks for the controller.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        moveToThread(app->thread());
        // Queued, so the timers are started by the main thread's event loop and not by the thread
        // running this constructor.
        QMetaObject::invokeMethod(this, [this] { startTimers(); }, Qt::QueuedConnection);
    } else {
        startTimers();
    }
}

void SmartGroupController::startTimers()
{
    m_clockCheckTimer.start();
    // Passing false skips the evaluation and only arms the timer for the coming midnight.
    refreshSmartGroupsWithTimerelatedRules(false);
}

bool SmartGroupController::clockOrTimeZoneChanged()
{
    constexpr qint64 kToleranceMs = 2 * 60 * 1000;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    const qint64 steady = m_steadyClock.isValid() ? m_steadyClock.elapsed() : 0;
    // Between two checks both clocks should advance alike. If the wall clock gained 3,660,000 ms
    // and the steady one 60,000, the gap of 3,600,000 exceeds the 120,000 allowed and counts as a
    // change.
    const bool changed = m_steadyClock.isValid()
                         && (zone != m_timeZoneId
                             || std::abs((wall - m_lastWallClock) - (steady - m_lastSteadyClock))
                                    > kToleranceMs);
    if (!m_steadyClock.isValid())
        m_steadyClock.start();
    // The baseline is renewed at each check, so the tolerance applies to one interval and small
    // drifts do not add up.
    m_timeZoneId = zone;
    m_lastWallClock = wall;
    m_lastSteadyClock = m_steadyClock.elapsed();
    return changed;
}

void SmartGroupController::setSourceItems(const std::shared_ptr<SourceItem> &setsItem,
                                          const std::shared_ptr<SourceItem> &serversItem)
{
    m_setsItem = setsItem;
    m_serversItem = serversItem;
}

void SmartGroupController::setFontController(EngineAccess *engine)
{
    // A refresh that still reads the old engine ends first, and its results are dropped.
    waitForWorker();
    // Results already queued by the worker carry the old generation number, and applyFullRefresh
    // discards them. The wait above matters for the worker's reads, this number for what it has
    // already posted.
    ++m_generation;
    m_refreshRunning = m_refreshPending = false;
    // Slots and counts describe the old library. Without a state, the next incremental request
    // turns into a full refresh.
    m_state.reset();
    m_changedDuringRefresh.clear();
    m_engine = engine;
    resetSortedLists();
}

SmartGroupController::~SmartGroupController()
{
    // The worker's function uses this object, so it has to end before the members go.
    waitForWorker();
}

EngineAccess &SmartGroupController::fontController() const
{
    // An engine set through setFontController takes precedence; otherwise the current one is
    // looked up on every call.
    return m_engine ? *m_engine : EngineAccess::current();
}

bool SmartGroupController::showSystemFonts() const
{
    return UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("showSystemFontsInSmartGroups"));
}

SourceItemList SmartGroupController::localItems() const
{
    // The group is held weakly; once it is gone there are simply no local items.
    const auto sets = m_setsItem.lock();
    return sets ? sets->subSets() : SourceItemList();
}

SourceItemList SmartGroupController::serverItems() const
{
    SourceItemList result;
    const auto servers = m_serversItem.lock();
    if (const auto *group = dynamic_cast<const SpecialSet *>(servers.get()))
        for (const auto &server : group->specialSubSets())
            if (server->type() == 101)
                result.append(server);
    return result;
}

// --- Compilation and matching ---

std::optional<SmartGroupRuleList> SmartGroupController::smartGroupRulesFromCriterias(
    const SmartGroupRuleDicts &criterias, qint64 &ttl, SmartGroupCompileContext *context)
{
    // ttl is passed by reference through the compilation of all rules and of the smart sets they
    // refer to. Once it exceeds the limit, as it does when sets refer to each other in a circle,
    // compilation stops. The result is then nullopt, which callers tell apart from an empty rule
    // list by looking at ttl.
    if (ttl > kReferenceLimit)
        return std::nullopt;
    SmartGroupRuleList rules;
    rules.reserve(criterias.size());
    for (const QVariantMap &criteria : criterias) {
        rules.append(SmartGroupRule::ruleWithCriteriaDict(criteria, ttl, context));
        if (ttl > kReferenceLimit)
            return std::nullopt;
    }
    return rules;
}

std::optional<SmartGroupRuleList> SmartGroupController::smartGroupRulesFromSmartGroup(FontSet &set)
{
    qint64 ttl = 0;
    auto rules = smartGroupRulesFromCriterias(set.smartGroupRules(), ttl);
    // The flag is written on every call, so it is cleared again once the circle has been removed.
    set.setSmartGroupReachesTTL(ttl > kReferenceLimit);
    return rules;
}

bool SmartGroupController::endlessLoppForSmartGroupRules(const SmartGroupRuleDicts &criterias)
{
    qint64 ttl = 0;
    // The compiled rules are thrown away; only the final ttl matters.
    smartGroupRulesFromCriterias(criterias, ttl);
    return ttl > kReferenceLimit;
}

bool SmartGroupController::fontMatchesAll(const Font &font, bool matchesAll,
                                          const SmartGroupRuleList &rules)
{
    const FontContainerPtr container = font.container();
    return container && fontMatchesAll(font, *container, matchesAll, rules);
}

bool SmartGroupController::fontMatchesAll(const Font &font, const FontContainer &container,
                                          bool matchesAll, const SmartGroupRuleList &rules)
{
    // Without rules nothing matches, even when all rules are required.
    if (rules.isEmpty())
        return false;
    // Stops at the first rule that decides. When all must match, the first miss gives false; when
    // one is enough, the first hit gives true. Reaching the end means all matched in the first
    // case and none in the second, which is exactly what the last result says.
    bool result = false;
    for (const SmartGroupRulePtr &rule : rules) {
        result = rule->fontMatchesRule(font, container);
        if (matchesAll && !result)
            return false;
        if (!matchesAll && result)
            return true;
    }
    return result;
}

// --- Evaluation ---

void SmartGroupController::_refreshContainersAndFontCountForSmartSet(FontSet &set,
                                                                     const FontList &fonts)
{
    // Evaluates one set at once on the calling thread. prepare() is not needed because the loop
    // below works without slots.
    RefreshContext context(fonts);
    // Cleared before compiling, so a set with circular or no rules ends up empty instead of
    // keeping old members.
    set.setSmartGroupFontCount(0);
    set.setSmartGroupContainers({});
    qint64 ttl = 0;
    const auto rules = smartGroupRulesFromCriterias(set.smartGroupRules(), ttl, &context);
    set.setSmartGroupReachesTTL(ttl > kReferenceLimit);
    if (!rules || rules->isEmpty())
        return;
    const bool matchAll = set.smartGroupMustMatchAllCriterias();
    const bool showSystem = showSystemFonts();
    quint64 count = 0;
    std::unordered_set<const FontContainer *> seen;
    FontContainerList containers;
    for (const FontPtr &font : fonts) {
        const FontContainerPtr container = font->container();
        if (!container || (!showSystem && container->isInSystemFolder()))
            continue;
        if (!fontMatchesAll(*font, *container, matchAll, *rules))
            continue;
        // Each matching face is counted, but its container is added once: three matching faces in
        // two containers give a count of 3 and two containers.
        ++count;
        if (seen.insert(container.get()).second)
            containers.append(container);
    }
    set.setSmartGroupFontCount(count);
    set.setSmartGroupContainers(containers);
}

std::vector<std::shared_ptr<FontSet>> SmartGroupController::smartSetsIn(const SourceItemList &items)
{
    std::vector<std::shared_ptr<FontSet>> sets;
    // Goes down through types 8 and 121 and collects types 6 and 122, which makes the cast to
    // FontSet valid. The shared pointers keep the sets alive while a worker evaluates them.
    std::function<void(const SourceItemList &)> walk = [&](const SourceItemList &list) {
        for (const SourceItemPtr &item : list) {
            const int type = item->type();
            if (type == 8 || type == 121)
                walk(item->subSets());
            else if (type == 6 || type == 122)
                sets.push_back(std::static_pointer_cast<FontSet>(item));
        }
    };
    walk(items);
    return sets;
}

std::vector<SmartGroupController::SetOutcome> SmartGroupController::evaluateSets(
    const std::vector<std::shared_ptr<FontSet>> &sets, const FontList &fonts,
    RefreshContext &context)
{
    std::vector<SetOutcome> outcomes;
    outcomes.reserve(sets.size());
    const bool showSystem = showSystemFonts();
    // Reused by every set: the faces that hit, as positions, before the containers are made.
    std::vector<int> hits;
    hits.reserve(size_t(fonts.size()));
    for (const std::shared_ptr<FontSet> &set : sets) {
        SetOutcome &outcome = outcomes.emplace_back();
        outcome.set = set;
        bool matchAll = false;
        // Taken through the context and not from the set, so a worker reads the snapshot while the
        // main thread may be editing the set.
        const SmartGroupRuleDicts criterias = context.rulesOfSmartSet(*set, &matchAll);
        qint64 ttl = 0;
        const auto rules = smartGroupRulesFromCriterias(criterias, ttl, &context);
        outcome.reachesTTL = ttl > kReferenceLimit;
        // Done before the early exit, so a set without rules also has one zero per slot for the
        // incremental path to start from.
        outcome.counts.assign(context.slotCount(), 0);
        if (!rules || rules->isEmpty())
            continue;
        // A set another one referred to was already matched in this refresh.
        const auto matched = set->type() == 6 ? context.cached(*set) : nullptr;
        hits.clear();
        for (qsizetype i = 0; i < fonts.size(); ++i) {
            const FontContainerPtr &container = context.containerAt(i);
            // Applied before a cached match is consulted, because cached matches include faces
            // from the system folder.
            if (!container || (!showSystem && container->isInSystemFolder()))
                continue;
            const Font &font = *fonts.at(i);
            const bool hit = matched ? matched->count(&font) != 0
                                     : fontMatchesAll(font, *container, matchAll, *rules);
            if (!hit)
                continue;
            ++outcome.count;
            quint16 &mark = outcome.counts[size_t(context.slotAt(i))];
            // Only the first matching face of a container is recorded, so the member lists get
            // each container once. With slots 0, 0, 1 all matching, the counts are 2 and 1, and
            // hits holds positions 0 and 2.
            if (mark++ == 0)
                hits.push_back(int(i));
        }
        outcome.containers.reserve(qsizetype(hits.size()));
        outcome.index.reserve(hits.size());
        for (int i : hits) {
            outcome.containers.append(context.containerAt(i));
            outcome.index.insert(context.containerAt(i).get());
        }
    }
    return outcomes;
}

// Runs where the sets are edited, not on the worker. Old members go out through the swap and are
// freed along with the outcomes, which lets the caller choose where that happens.
void SmartGroupController::applyOutcomes(std::vector<SetOutcome> &outcomes)
{
    for (SetOutcome &outcome : outcomes) {
        outcome.set->setSmartGroupReachesTTL(outcome.reachesTTL);
        outcome.set->setSmartGroupFontCount(outcome.count);
        // The outcome keeps the old members from here on.
        outcome.set->swapSmartGroupMembers(outcome.containers, outcome.index);
    }
}

void SmartGroupController::_refreshSmartGroupsInSets(const SourceItemList &items,
                                                     const FontList &fonts)
{
    // Without a rule snapshot, so rules are read from the sets directly and this must run where
    // they are edited.
    RefreshContext context(fonts);
    context.prepare();
    std::vector<SetOutcome> outcomes = evaluateSets(smartSetsIn(items), fonts, context);
    applyOutcomes(outcomes);
}

void SmartGroupController::_refreshServerSmartGroupsForServer(SourceItem *serverItem)
{
    auto *root = dynamic_cast<SpecialSet *>(serverItem);
    // An item that is no SpecialSet or has no connection is left untouched, with the results it
    // already has.
    if (!root || !root->serverController())
        return;
    const auto connection = root->serverController();
    // Without a login, only the fonts already downloaded from this server are evaluated.
    const FontList fonts = connection->isLoggedIn() ? connection->containerController().allFonts()
                                                    : connection->containerController().allDownloadedFonts();
    _refreshSmartGroupsInSets(root->subSets(), fonts);
}

void SmartGroupController::_refreshServerSmartGroups()
{
    for (const SourceItemPtr &server : serverItems())
        _refreshServerSmartGroupsForServer(server.get());
}

// Leaves the views alone, unlike refreshSmartGroups, unless an earlier request for a redraw is
// still pending.
void SmartGroupController::_refreshSmartGroups()
{
    ++m_refreshCount;
    if (ServerListener::sharedController().showLibrary())
        startFullRefresh(false);
    _refreshServerSmartGroups();
}

void SmartGroupController::refreshSmartGroups()
{
    ++m_refreshCount;
    if (ServerListener::sharedController().showLibrary())
        startFullRefresh(true);
    _refreshServerSmartGroups();
    // While a worker is busy the redraw is left to applyFullRefresh, so the views do not show
    // half-updated sets.
    if (!isRefreshing())
        refreshViews();
}

void SmartGroupController::refreshViews()
{
    // Cleared even while held, since the release asks for its own redraw if a refresh was
    // requested.
    m_viewRefreshPending = false;
    // The refresh at the release redraws them.
    if (s_hold.held)
        return;
    if (m_viewRefresher)
        m_viewRefresher();
}

// --- Full refresh on a worker ---

void SmartGroupController::startFullRefresh(bool thenRefreshViews)
{
    if (s_hold.held) {
        s_hold.asked = true;
        return;
    }
    // Once requested, the redraw stays due until it is carried out, even if a later call does not
    // ask for it.
    m_viewRefreshPending = m_viewRefreshPending || thenRefreshViews;
    if (m_refreshRunning) {
        // Requests during a run collapse into one: five calls while the worker is busy lead to a
        // single further refresh afterwards.
        m_refreshPending = true;
        return;
    }
    m_refreshPending = false;
    // What the worker reads of the sets is taken here, where they are edited.
    auto sets = smartSetsIn(localItems());
    // Copies of the rules and of the match-all flag, keyed by set, so that edits made during the
    // run do not reach the worker.
    auto rules = std::make_shared<RuleSnapshot>();
    rules->reserve(qsizetype(sets.size()));
    for (const std::shared_ptr<FontSet> &set : sets)
        rules->insert(set.get(), {set->smartGroupRules(), set->smartGroupMustMatchAllCriterias()});
    // So is the library: a change made after this call reaches the results through the
    // incremental path, whenever the worker runs.
    const FontList fonts = fontController().allFonts();
    const auto work = [this, fonts, sets = std::move(sets), rules] {
        auto result = std::make_shared<FullRefresh>();
        RefreshContext context(fonts, rules.get());
        context.prepare();
        result->outcomes = evaluateSets(sets, fonts, context);
        result->state = std::make_shared<LocalState>();
        // Comes after evaluateSets, which still needs the slot map, and before the counts are
        // stored, since they are indexed by these slots.
        context.moveSlotsInto(*result->state);
        // The counts move into the state while the member lists stay in the outcome for
        // applyOutcomes.
        for (SetOutcome &outcome : result->outcomes)
            result->state->sets[outcome.set.get()] = {outcome.set, std::move(outcome.counts)};
        return result;
    };
    // With no event loop a queued result would never arrive, so everything runs here before the
    // call returns.
    if (!QCoreApplication::instance()) {
        applyFullRefresh(work(), m_generation);
        return;
    }
    m_refreshRunning = true;
    // Earlier changes are already contained in the font list taken above; from here on the list
    // gathers what this run cannot know.
    m_changedDuringRefresh.clear();
    const bool started = Threads::startAsync(m_worker, [this, work, generation = m_generation] {
        // work() is evaluated on the worker while the inner function is being created. Only the
        // finished result is posted, and it is applied on this object's thread.
        QMetaObject::invokeMethod(
            this,
            [this, result = work(), generation]() mutable {
                applyFullRefresh(std::move(result), generation);
            },
            Qt::QueuedConnection);
    });
    // Without a thread the sets are evaluated here, as without an application.
    if (!started)
        applyFullRefresh(work(), m_generation);
}

void SmartGroupController::waitForWorker()
{
    if (m_worker.valid())
        m_worker.wait();
}

void SmartGroupController::applyFullRefresh(std::shared_ptr<FullRefresh> result,
                                            quint64 generation)
{
    // Returns without touching m_refreshRunning, because a newer run may already own that flag.
    if (generation != m_generation) { // made for another engine or another library
        freeElsewhere(std::move(result));
        return;
    }
    // Cleared first, since the incremental step below may have to start a new run, which would
    // otherwise only be noted as pending.
    m_refreshRunning = false;
    applyOutcomes(result->outcomes);
    // After the swap, result holds the previous state and the sets' old members, so both are freed
    // together on the pool.
    std::swap(m_state, result->state);
    freeElsewhere(std::move(result));
    // What changed while the worker ran is applied to its results as well.
    if (!m_changedDuringRefresh.isEmpty()) {
        // Moved out of the member first: a full refresh started from within refreshIncrementally
        // clears that member.
        const FontContainerList changed = std::exchange(m_changedDuringRefresh, {});
        refreshIncrementally(changed);
    }
    if (m_refreshPending)
        startFullRefresh(false);
    else if (m_viewRefreshPending)
        refreshViews();
}

// --- Incremental refresh ---

void SmartGroupController::refreshSmartGroupsForContainers(const FontContainerList &containers)
{
    if (containers.isEmpty())
        return;
    if (!onMainThread()) {
        // The list is captured by value, as the caller's may be gone by the time the main thread
        // runs this.
        QMetaObject::invokeMethod(this, [this, containers] { refreshSmartGroupsForContainers(containers); },
                                  Qt::QueuedConnection);
        return;
    }
    ++m_refreshCount;
    // Recorded in addition to the update below. The running worker's results predate this change
    // and will replace that update, so it has to be applied once more on top of them.
    if (m_refreshRunning)
        m_changedDuringRefresh += containers;
    if (ServerListener::sharedController().showLibrary())
        refreshIncrementally(containers);
    else if (m_state) // the sets keep their results; the next refresh starts afresh
        freeElsewhere(std::exchange(m_state, nullptr));
    if (!isRefreshing())
        refreshViews();
    else
        m_viewRefreshPending = true;
}

// Recounts only the given containers and compares each with its stored count, so the cost depends
// on the change and not on the library. Sets it cannot update this way cause one full refresh at
// the end.
void SmartGroupController::refreshIncrementally(const FontContainerList &containers)
{
    // Without stored counts there is nothing to compare with.
    if (!m_state) {
        startFullRefresh(false);
        return;
    }
    EngineAccess &engine = fontController();
    const bool showSystem = showSystemFonts();
    // The faces of the containers that are still in the library, container by container.
    FontList candidates;
    struct Range { FontContainerPtr container; qsizetype begin; qsizetype end; quint32 slot; };
    std::vector<Range> ranges;
    std::unordered_set<const FontContainer *> seen;
    for (const FontContainerPtr &container : containers) {
        // A container listed twice is counted once.
        if (!container || !seen.insert(container.get()).second)
            continue;
        const qsizetype begin = candidates.size();
        // Faces that have left the library are skipped. A deleted container thus gets an empty
        // range, counts 0 and drops out of the sets it was in.
        for (const FontPtr &font : container->fonts())
            if (engine.fontsContainFont(font))
                candidates.append(font);
        ranges.push_back({container, begin, candidates.size(), m_state->slotFor(container)});
    }
    // Matches of referenced smart sets are computed for the candidates alone, which is enough
    // because no other face is tested here.
    RefreshContext context(candidates);
    bool needsFullRefresh = false;
    for (const std::shared_ptr<FontSet> &set : smartSetsIn(localItems())) {
        const auto known = m_state->sets.find(set.get());
        if (known == m_state->sets.end()) {
            needsFullRefresh = true; // a set the last full refresh did not see
            continue;
        }
        // Reset for each set, so that one set's rank rules do not push the following sets into a
        // full refresh.
        context.usesRankRules = false;
        qint64 ttl = 0;
        const auto rules = smartGroupRulesFromCriterias(set->smartGroupRules(), ttl, &context);
        if (context.usesRankRules) {
            needsFullRefresh = true; // the last N fonts move with every font
            continue;
        }
        if (!rules || rules->isEmpty())
            continue;
        const bool matchAll = set->smartGroupMustMatchAllCriterias();
        std::vector<quint16> &counts = known->second.counts;
        qint64 delta = 0;
        FontContainerList added;
        std::unordered_set<const FontContainer *> removed;
        // slotFor may have added slots above that this set has no count for yet; a new one starts
        // at 0, not a member.
        if (counts.size() < m_state->containerAt.size())
            counts.resize(m_state->containerAt.size(), 0);
        for (const Range &range : ranges) {
            const quint32 slot = range.slot;
            quint16 now = 0;
            // With system fonts hidden such a container counts 0, so one that was a member is
            // removed.
            if (showSystem || !range.container->isInSystemFolder())
                for (qsizetype i = range.begin; i < range.end; ++i)
                    now += fontMatchesAll(*candidates.at(i), *range.container, matchAll, *rules);
            const quint16 before = counts[slot];
            if (before == now)
                continue;
            counts[slot] = now;
            delta += qint64(now) - qint64(before);
            // Membership changes only when the count leaves or reaches zero. From 0 to 2 adds the
            // container and 2 faces; from 3 to 1 changes the total by -2 and keeps it; from 2 to 0
            // removes it.
            if (before == 0)
                added.append(range.container);
            else if (now == 0)
                removed.insert(range.container.get());
        }
        if (delta != 0)
            set->setSmartGroupFontCount(quint64(qint64(set->smartGroupFontCount()) + delta));
        if (!added.isEmpty() || !removed.empty())
            set->changeSmartGroupMembers(added, removed);
    }
    // Asked for once after the loop, so the remaining sets are still updated right away and
    // several such sets cost one run.
    if (needsFullRefresh)
        startFullRefresh(false);
}

void SmartGroupController::refreshSmartGroupsAfterSetManipulation()
{
    // Other smart sets are not refreshed here; only criteria 500 and 501 call for it.
    if (existsSmartGroupWithRule(500) || existsSmartGroupWithRule(501))
        refreshSmartGroups();
}

void SmartGroupController::refreshSmartGroupsBecauseActivationStateChanged(
    const FontContainerList &changed)
{
    if (!existsSmartGroupWithActivationStateRelatedRule())
        return;
    // An empty list means the caller does not know which containers changed, so everything is
    // evaluated.
    if (changed.isEmpty())
        refreshSmartGroups();
    else
        refreshSmartGroupsForContainers(changed);
}

void SmartGroupController::refreshSmartGroupsWithTimerelatedRules(bool fromTimerOrNotice)
{
    // Only criteria 800 and 701 cause an evaluation here, but the timer is armed again in every
    // case, or the next day would go unnoticed.
    if (fromTimerOrNotice && (existsSmartGroupWithRule(800) || existsSmartGroupWithRule(701)))
        refreshSmartGroups();
    armTimer();
}

void SmartGroupController::armTimer()
{
    m_refreshTimer.stop();
    const qint64 ms = QDateTime::currentDateTime().msecsTo(nextTimerDate());
    // At 23:59:30 the wait is 31,000 ms. The lower bound prevents a zero or negative delay from
    // firing in a tight loop; the upper one, 172,800,000 ms, fits the timer's int.
    m_refreshTimer.start(int(std::clamp<qint64>(ms, 1000, qint64(48) * 3600 * 1000)));
}

QDateTime SmartGroupController::nextTimerDate() const
{
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // One second past midnight, so the date has changed for certain when the rules are evaluated.
    return QDateTime(tomorrow, QTime(0, 0, 1));
}

// --- Queries ---

bool SmartGroupController::anySmartSetIn(const SourceItemList &items,
                                         const std::function<bool(const FontSet &)> &test) const
{
    // Follows the same types as smartSetsIn but stops at the first set that passes the test.
    for (const SourceItemPtr &item : items) {
        const int type = item->type();
        if (type == 8 || type == 121) {
            if (anySmartSetIn(item->subSets(), test))
                return true;
        } else if (type == 6 || type == 122) {
            if (test(static_cast<const FontSet &>(*item)))
                return true;
        }
    }
    return false;
}

bool SmartGroupController::existsSmartGroupWithRule(int baseCriteria) const
{
    // Local and server sets are searched together; a server's own item is no smart set, so its
    // sub-sets are added.
    SourceItemList items = localItems();
    for (const SourceItemPtr &server : serverItems())
        items += server->subSets();
    return anySmartSetIn(items, [baseCriteria](const FontSet &set) {
        return set.isSmartGroupWithRule(baseCriteria);
    });
}

bool SmartGroupController::existsSmartGroupWithActivationStateRelatedRule() const
{
    // Each code costs a walk through all sets, ended by the first one found.
    for (int code : {702, 700, 701, 100})
        if (existsSmartGroupWithRule(code))
            return true;
    return false;
}

// --- Shared lists ---

void SmartGroupController::sortByImportDate(FontList &fonts)
{
    // Newest first. The stable sort keeps faces with equal dates in their previous order, so ranks
    // do not shuffle between refreshes.
    std::stable_sort(fonts.begin(), fonts.end(), [](const FontPtr &a, const FontPtr &b) {
        return a->importDate() > b->importDate();
    });
}

void SmartGroupController::sortByActivationDate(FontList &fonts)
{
    // The all-ones date of system-folder fonts counts as 1.
    const auto key = [](const Font &font) {
        // With dates 500, all ones and 0, the keys are 500, 1 and 0: system fonts come after every
        // later date but before fonts with 0.
        const quint64 v = quint64(font.lastActivated());
        return v == ~quint64(0) ? quint64(1) : v;
    };
    // Each date is read once before sorting. The comparison therefore stays consistent even if a
    // font's date changes meanwhile.
    std::vector<std::pair<quint64, FontPtr>> keyed;
    keyed.reserve(size_t(fonts.size()));
    for (const FontPtr &font : fonts)
        keyed.emplace_back(key(*font), font);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < fonts.size(); ++i)
        fonts[i] = keyed[size_t(i)].second;
}

std::shared_ptr<const SortedFontList> SmartGroupController::sortedFontsByImportDate()
{
    // Held while the list is built, so threads asking at the same time wait for one list instead
    // of each sorting their own.
    std::lock_guard guard(m_listsLock);
    if (!_sortedFontsByImportDate) {
        auto list = std::make_shared<SortedFontList>();
        const bool showSystem = showSystemFonts();
        for (const FontPtr &font : fontController().allFonts())
            if (showSystem || !font->isInSystemFolder())
                list->fonts.append(font);
        sortByImportDate(list->fonts);
        // Ranks follow from the order, so they are rebuilt after the sort and before the list is
        // shared.
        list->rebuildRanks();
        _sortedFontsByImportDate = list;
    }
    return _sortedFontsByImportDate;
}

std::shared_ptr<const SortedFontList> SmartGroupController::sortedFontsByActivationDate()
{
    std::lock_guard guard(m_listsLock);
    if (!_sortedFontsByActivationDate) {
        auto list = std::make_shared<SortedFontList>();
        // System fonts are left out whatever the setting says, unlike in the import list.
        for (const FontPtr &font : fontController().allFonts())
            if (!font->isInSystemFolder())
                list->fonts.append(font);
        sortByActivationDate(list->fonts);
        list->rebuildRanks();
        _sortedFontsByActivationDate = list;
    }
    return _sortedFontsByActivationDate;
}

// A list is never changed in place: a changed copy replaces it, so that rules compiled on a
// worker keep reading the list they hold, and readers wait for no sorting.
void SmartGroupController::changeSortedList(std::shared_ptr<SortedFontList> SmartGroupController::*list,
                                            const std::function<void(FontList &)> &edit)
{
    // Held from reading the old list to storing the new one; otherwise two writers could start
    // from the same list and one edit would be lost. m_listsLock is taken only for the pointer
    // itself.
    std::lock_guard writing(m_listsWriteLock);
    std::shared_ptr<SortedFontList> current;
    {
        std::lock_guard guard(m_listsLock);
        current = this->*list;
    }
    // A list not built yet needs no edit, since its first reader builds it from the library as it
    // is then.
    if (!current)
        return;
    auto changed = std::make_shared<SortedFontList>();
    changed->fonts = current->fonts;
    edit(changed->fonts);
    changed->rebuildRanks();
    std::lock_guard guard(m_listsLock);
    this->*list = std::move(changed);
}

void SmartGroupController::addFontsToSortedListsBecauseImportedContainers(
    const FontContainerList &containers)
{
    FontList fonts;
    for (const FontContainerPtr &container : containers)
        fonts += container->fonts();
    changeSortedList(&SmartGroupController::_sortedFontsByImportDate, [&fonts](FontList &list) {
        list += fonts;
        sortByImportDate(list);
    });
    changeSortedList(&SmartGroupController::_sortedFontsByActivationDate, [&fonts](FontList &list) {
        list += fonts;
        // The activation list holds no system fonts, and imported containers may bring some.
        list.removeIf([](const FontPtr &font) { return font->isInSystemFolder(); });
        sortByActivationDate(list);
    });
}

void SmartGroupController::removeFontsFromSortedListsBecauseDeletedContainers(
    const FontContainerList &containers)
{
    // Collected once and used for both lists, so each removal is a single pass with a quick lookup
    // by address.
    std::unordered_set<const Font *> gone;
    for (const FontContainerPtr &container : containers)
        for (const FontPtr &font : container->fonts())
            gone.insert(font.get());
    const auto remove = [&gone](FontList &list) {
        list.removeIf([&gone](const FontPtr &font) { return gone.count(font.get()) != 0; });
    };
    changeSortedList(&SmartGroupController::_sortedFontsByImportDate, remove);
    changeSortedList(&SmartGroupController::_sortedFontsByActivationDate, remove);
}

void SmartGroupController::sortFontsByActivationDateBecauseActivationStateChanged()
{
    changeSortedList(&SmartGroupController::_sortedFontsByActivationDate, sortByActivationDate);
}

void SmartGroupController::toggleSytemFontsInSmartGroups()
{
    // Expects the setting to be changed already. Hiding only removes entries, while showing has to
    // start from the whole library because the list does not contain the system fonts. The
    // activation list never holds them and needs no change.
    if (!showSystemFonts()) {
        changeSortedList(&SmartGroupController::_sortedFontsByImportDate, [](FontList &list) {
            list.removeIf([](const FontPtr &font) { return font->isInSystemFolder(); });
        });
    } else {
        changeSortedList(&SmartGroupController::_sortedFontsByImportDate, [this](FontList &list) {
            list = fontController().allFonts();
            sortByImportDate(list);
        });
    }
}

// Only the controller's references go; rules still holding a list keep it until they are released.
// The next request builds a new one.
void SmartGroupController::resetSortedLists()
{
    std::lock_guard guard(m_listsLock);
    _sortedFontsByImportDate.reset();
    _sortedFontsByActivationDate.reset();
}

// --- Rule upkeep ---

void SmartGroupController::removeTaggingId(int tagId, int taggingType)
{
    bool anyChanged = false;
    // Visits local sets only: folders of type 8 are entered and smart sets of type 6 are edited.
    std::function<void(const SourceItemList &)> walk = [&](const SourceItemList &items) {
        for (const SourceItemPtr &item : items) {
            if (item->type() == 8) {
                walk(item->subSets());
                continue;
            }
            if (item->type() != 6)
                continue;
            auto &set = static_cast<FontSet &>(*item);
            SmartGroupRuleDicts rules = set.smartGroupRules();
            bool changed = false;
            for (QVariantMap &rule : rules) {
                if (rule.value(QStringLiteral("BaseCriteria")).toInt() != taggingType)
                    continue;
                // The value is a list of numbers separated by blanks. Removing 7 from "3 7 12"
                // leaves "3 12"; comparing whole entries keeps 17 or 70 from being taken for 7.
                const QStringList ids = rule.value(QStringLiteral("Value")).toString().split(
                    QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!ids.contains(QString::number(tagId)))
                    continue;
                QStringList remaining;
                for (const QString &id : ids)
                    if (id.toInt() != tagId)
                        remaining.append(id);
                rule.insert(QStringLiteral("Value"), remaining.join(QLatin1Char(' ')));
                // When the last number goes, the rule itself stays in the set with SubCriteria 0.
                if (remaining.isEmpty())
                    rule.insert(QStringLiteral("SubCriteria"), 0);
                changed = true;
            }
            if (changed) {
                // The edited copy is written back only when a rule really changed, with title and
                // match-all flag as they were.
                set.setSmartGroupRules(rules, set.title(), set.smartGroupMustMatchAllCriterias(), false);
                anyChanged = true;
            }
        }
    };
    walk(localItems());
    // One refresh after the walk, however many sets were changed.
    if (anyChanged)
        refreshSmartGroups();
}

// --- Held at start-up ---

namespace SmartSetRefreshHold {

void hold()
{
    s_hold.held = true;
}

void release()
{
    // Both flags are cleared before the refresh, because startFullRefresh would otherwise only
    // note the request again. A release without a hold, or without a request during it, does
    // nothing.
    if (!std::exchange(s_hold.held, false) || !std::exchange(s_hold.asked, false))
        return;
    SmartGroupController::sharedController().refreshSmartGroups();
}

bool isHeld()
{
    return s_hold.held;
}

void refreshNow(FontSet &set)
{
    // Evaluates this one set immediately on the calling thread, so it works while full refreshes
    // are held.
    SmartGroupController &controller = SmartGroupController::sharedController();
    controller._refreshContainersAndFontCountForSmartSet(set, controller.fontController().allFonts());
}

} // namespace SmartSetRefreshHold
