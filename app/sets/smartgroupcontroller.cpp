#include "sets/smartgroupcontroller.h"

#include <QTimeZone>

#include "activation/fontcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "shell/userdefaults.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// Reuses what one refresh computed: the faces each referenced smart set matches.
class SmartGroupController::RefreshContext final : public SmartGroupCompileContext
{
public:
    explicit RefreshContext(const FontList &fonts) : m_fonts(fonts) {}

    // Each face's container and that container's position, made once per refresh so that a
    // set marks its containers in a flat array instead of a hash set.
    void prepare()
    {
        m_containers.reserve(size_t(m_fonts.size()));
        m_containerSlots.reserve(size_t(m_fonts.size()));
        std::unordered_map<const FontContainer *, int> slotOf;
        slotOf.reserve(size_t(m_fonts.size()));
        for (const FontPtr &font : m_fonts) {
            FontContainerPtr container = font->container();
            int slot = -1;
            if (container)
                slot = slotOf.emplace(container.get(), int(slotOf.size())).first->second;
            m_containers.push_back(std::move(container));
            m_containerSlots.push_back(slot);
        }
        m_slotCount = slotOf.size();
    }
    const FontContainerPtr &containerAt(qsizetype i) const { return m_containers[size_t(i)]; }
    int slotAt(qsizetype i) const { return m_containerSlots[size_t(i)]; }
    size_t slotCount() const { return m_slotCount; }

    std::shared_ptr<const MatchedFonts> matchedFontsOfSmartSet(
        const FontSet &set, const SmartGroupRuleList &rules, bool mustMatchAll) override
    {
        const auto it = m_cache.constFind(&set);
        if (it != m_cache.cend())
            return *it;
        auto matched = std::make_shared<MatchedFonts>();
        matched->reserve(size_t(m_fonts.size()) / 4);
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            const FontContainerPtr &container = m_containers.empty() ? FontContainerPtr() : m_containers[size_t(i)];
            const FontContainerPtr owner = container ? container : m_fonts.at(i)->container();
            if (owner && SmartGroupController::fontMatchesAll(*m_fonts.at(i), *owner, mustMatchAll, rules))
                matched->append(m_fonts.at(i).get());
        }
        matched->finish();
        m_cache.insert(&set, matched);
        return matched;
    }

    std::shared_ptr<const MatchedFonts> cached(const FontSet &set) const
    {
        return m_cache.value(&set);
    }

private:
    const FontList &m_fonts;
    QHash<const FontSet *, std::shared_ptr<const MatchedFonts>> m_cache;
    std::vector<FontContainerPtr> m_containers;
    std::vector<int> m_containerSlots;
    size_t m_slotCount = 0;
};

SmartGroupController &SmartGroupController::sharedController()
{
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
    clockOrTimeZoneChanged();
    m_clockCheckTimer.start();
    refreshSmartGroupsWithTimerelatedRules(false);
}

bool SmartGroupController::clockOrTimeZoneChanged()
{
    constexpr qint64 kToleranceMs = 2 * 60 * 1000;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    const qint64 steady = m_steadyClock.isValid() ? m_steadyClock.elapsed() : 0;
    const bool changed = m_steadyClock.isValid()
                         && (zone != m_timeZoneId
                             || std::abs((wall - m_lastWallClock) - (steady - m_lastSteadyClock))
                                    > kToleranceMs);
    if (!m_steadyClock.isValid())
        m_steadyClock.start();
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

void SmartGroupController::setFontController(FontController *engine)
{
    m_engine = engine;
    resetSortedLists();
}

FontController &SmartGroupController::fontController() const
{
    return m_engine ? *m_engine : FontController::sharedController();
}

bool SmartGroupController::showSystemFonts() const
{
    return UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("showSystemFontsInSmartGroups"));
}

SourceItemList SmartGroupController::localItems() const
{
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
    set.setSmartGroupReachesTTL(ttl > kReferenceLimit);
    return rules;
}

bool SmartGroupController::endlessLoppForSmartGroupRules(const SmartGroupRuleDicts &criterias)
{
    qint64 ttl = 0;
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
    if (rules.isEmpty())
        return false;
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
    RefreshContext context(fonts);
    std::lock_guard guard(m_listsLock);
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
        ++count;
        if (seen.insert(container.get()).second)
            containers.append(container);
    }
    set.setSmartGroupFontCount(count);
    set.setSmartGroupContainers(containers);
}

void SmartGroupController::_refreshSmartGroupsInSets(const SourceItemList &items,
                                                     const FontList &fonts)
{
    RefreshContext context(fonts);
    context.prepare();
    std::lock_guard guard(m_listsLock);
    const bool showSystem = showSystemFonts();
    std::vector<quint8> seen;
    // Reused by every set: the faces that hit, as positions, before the containers are made.
    std::vector<int> hits;
    hits.reserve(size_t(fonts.size()));
    std::function<void(const SourceItemList &)> walk = [&](const SourceItemList &list) {
        for (const SourceItemPtr &item : list) {
            const int type = item->type();
            if (type == 8 || type == 121) {
                walk(item->subSets());
                continue;
            }
            if (type != 6 && type != 122)
                continue;
            auto &set = static_cast<FontSet &>(*item);
            set.setSmartGroupFontCount(0);
            set.setSmartGroupContainers({});
            qint64 ttl = 0;
            const auto rules = smartGroupRulesFromCriterias(set.smartGroupRules(), ttl, &context);
            set.setSmartGroupReachesTTL(ttl > kReferenceLimit);
            if (!rules || rules->isEmpty())
                continue;
            const bool matchAll = set.smartGroupMustMatchAllCriterias();
            // A set another one referred to was already matched in this refresh.
            const auto matched = type == 6 ? context.cached(set) : nullptr;
            quint64 count = 0;
            seen.assign(context.slotCount(), 0);
            hits.clear();
            for (qsizetype i = 0; i < fonts.size(); ++i) {
                const FontContainerPtr &container = context.containerAt(i);
                if (!container || (!showSystem && container->isInSystemFolder()))
                    continue;
                const Font &font = *fonts.at(i);
                const bool hit = matched ? matched->count(&font) != 0
                                         : fontMatchesAll(font, *container, matchAll, *rules);
                if (!hit)
                    continue;
                ++count;
                quint8 &mark = seen[size_t(context.slotAt(i))];
                if (!mark) {
                    mark = 1;
                    hits.push_back(int(i));
                }
            }
            FontContainerList containers;
            containers.reserve(qsizetype(hits.size()));
            for (int i : hits)
                containers.append(context.containerAt(i));
            set.setSmartGroupFontCount(count);
            set.setSmartGroupContainers(containers);
        }
    };
    walk(items);
}

void SmartGroupController::_refreshServerSmartGroupsForServer(SourceItem *serverItem)
{
    auto *root = dynamic_cast<SpecialSet *>(serverItem);
    if (!root || !root->serverController())
        return;
    const auto connection = root->serverController();
    const FontList fonts = connection->isLoggedIn() ? connection->containerController().allFonts()
                                                    : connection->containerController().allDownloadedFonts();
    _refreshSmartGroupsInSets(root->subSets(), fonts);
}

void SmartGroupController::_refreshServerSmartGroups()
{
    for (const SourceItemPtr &server : serverItems())
        _refreshServerSmartGroupsForServer(server.get());
}

void SmartGroupController::_refreshSmartGroups()
{
    ++m_refreshCount;
    if (ServerListener::sharedController().showLibrary())
        _refreshSmartGroupsInSets(localItems(), fontController().allFonts());
    _refreshServerSmartGroups();
}

void SmartGroupController::refreshSmartGroups()
{
    _refreshSmartGroups();
    if (m_viewRefresher)
        m_viewRefresher();
}

void SmartGroupController::refreshSmartGroupsAfterSetManipulation()
{
    if (existsSmartGroupWithRule(500) || existsSmartGroupWithRule(501))
        refreshSmartGroups();
}

void SmartGroupController::refreshSmartGroupsBecauseActivationStateChanged()
{
    if (existsSmartGroupWithActivationStateRelatedRule())
        refreshSmartGroups();
}

void SmartGroupController::refreshSmartGroupsWithTimerelatedRules(bool fromTimerOrNotice)
{
    if (fromTimerOrNotice && (existsSmartGroupWithRule(800) || existsSmartGroupWithRule(701)))
        refreshSmartGroups();
    armTimer();
}

void SmartGroupController::armTimer()
{
    m_refreshTimer.stop();
    const qint64 ms = QDateTime::currentDateTime().msecsTo(nextTimerDate());
    m_refreshTimer.start(int(std::clamp<qint64>(ms, 1000, qint64(48) * 3600 * 1000)));
}

QDateTime SmartGroupController::nextTimerDate() const
{
    const QDate tomorrow = QDate::currentDate().addDays(1);
    return QDateTime(tomorrow, QTime(0, 0, 1));
}

// --- Queries ---

bool SmartGroupController::anySmartSetIn(const SourceItemList &items,
                                         const std::function<bool(const FontSet &)> &test) const
{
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
    SourceItemList items = localItems();
    for (const SourceItemPtr &server : serverItems())
        items += server->subSets();
    return anySmartSetIn(items, [baseCriteria](const FontSet &set) {
        return set.isSmartGroupWithRule(baseCriteria);
    });
}

bool SmartGroupController::existsSmartGroupWithRuleOnServer(int baseCriteria,
                                                            SourceItem *serverItem) const
{
    if (!serverItem)
        return false;
    return anySmartSetIn(serverItem->subSets(), [baseCriteria](const FontSet &set) {
        return set.isSmartGroupWithRule(baseCriteria);
    });
}

bool SmartGroupController::existsSmartGroupWithActivationStateRelatedRule() const
{
    for (int code : {702, 700, 701, 100})
        if (existsSmartGroupWithRule(code))
            return true;
    return false;
}

// --- Shared lists ---

void SmartGroupController::sortByImportDate(FontList &fonts)
{
    std::stable_sort(fonts.begin(), fonts.end(), [](const FontPtr &a, const FontPtr &b) {
        return a->importDate() > b->importDate();
    });
}

void SmartGroupController::sortByActivationDate(FontList &fonts)
{
    // The all-ones date of system-folder fonts counts as 1.
    const auto key = [](const Font &font) {
        const quint64 v = quint64(font.lastActivated());
        return v == ~quint64(0) ? quint64(1) : v;
    };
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
    std::lock_guard guard(m_listsLock);
    if (!_sortedFontsByImportDate) {
        auto list = std::make_shared<SortedFontList>();
        const bool showSystem = showSystemFonts();
        for (const FontPtr &font : fontController().allFonts())
            if (showSystem || !font->isInSystemFolder())
                list->fonts.append(font);
        sortByImportDate(list->fonts);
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
        for (const FontPtr &font : fontController().allFonts())
            if (!font->isInSystemFolder())
                list->fonts.append(font);
        sortByActivationDate(list->fonts);
        list->rebuildRanks();
        _sortedFontsByActivationDate = list;
    }
    return _sortedFontsByActivationDate;
}

void SmartGroupController::addFontsToSortedListsBecauseImportedContainers(
    const FontContainerList &containers)
{
    std::lock_guard guard(m_listsLock);
    FontList fonts;
    for (const FontContainerPtr &container : containers)
        fonts += container->fonts();
    if (_sortedFontsByImportDate) {
        _sortedFontsByImportDate->fonts += fonts;
        sortByImportDate(_sortedFontsByImportDate->fonts);
        _sortedFontsByImportDate->rebuildRanks();
    }
    if (_sortedFontsByActivationDate) {
        auto &list = _sortedFontsByActivationDate->fonts;
        list += fonts;
        list.removeIf([](const FontPtr &font) { return font->isInSystemFolder(); });
        sortByActivationDate(list);
        _sortedFontsByActivationDate->rebuildRanks();
    }
}

void SmartGroupController::removeFontsFromSortedListsBecauseDeletedContainers(
    const FontContainerList &containers)
{
    std::lock_guard guard(m_listsLock);
    std::unordered_set<const Font *> gone;
    for (const FontContainerPtr &container : containers)
        for (const FontPtr &font : container->fonts())
            gone.insert(font.get());
    for (const auto &list : {_sortedFontsByImportDate, _sortedFontsByActivationDate}) {
        if (!list)
            continue;
        list->fonts.removeIf([&gone](const FontPtr &font) { return gone.count(font.get()) != 0; });
        list->rebuildRanks();
    }
}

void SmartGroupController::sortFontsByActivationDateBecauseActivationStateChanged()
{
    std::lock_guard guard(m_listsLock);
    if (_sortedFontsByActivationDate) {
        sortByActivationDate(_sortedFontsByActivationDate->fonts);
        _sortedFontsByActivationDate->rebuildRanks();
    }
}

void SmartGroupController::toggleSytemFontsInSmartGroups()
{
    std::lock_guard guard(m_listsLock);
    if (!_sortedFontsByImportDate)
        return;
    if (!showSystemFonts()) {
        _sortedFontsByImportDate->fonts.removeIf(
            [](const FontPtr &font) { return font->isInSystemFolder(); });
        _sortedFontsByImportDate->rebuildRanks();
    } else {
        // Rebuilt in place: compiled rules keep pointing at the same list.
        auto &list = *_sortedFontsByImportDate;
        list.fonts = fontController().allFonts();
        sortByImportDate(list.fonts);
        list.rebuildRanks();
    }
}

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
                const QStringList ids = rule.value(QStringLiteral("Value")).toString().split(
                    QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!ids.contains(QString::number(tagId)))
                    continue;
                QStringList remaining;
                for (const QString &id : ids)
                    if (id.toInt() != tagId)
                        remaining.append(id);
                rule.insert(QStringLiteral("Value"), remaining.join(QLatin1Char(' ')));
                if (remaining.isEmpty())
                    rule.insert(QStringLiteral("SubCriteria"), 0);
                changed = true;
            }
            if (changed) {
                set.setSmartGroupRules(rules, set.title(), set.smartGroupMustMatchAllCriterias(), false);
                anyChanged = true;
            }
        }
    };
    walk(localItems());
    if (anyChanged)
        refreshSmartGroups();
}
