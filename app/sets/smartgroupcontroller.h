#pragma once

#include "sets/smartgrouprule.h"
#include "sets/sourceitem.h"

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <future>
#include <mutex>
#include <optional>

class EngineAccess;
class FontSet;

// The single evaluator of smart sets: computes the fonts of every local and server smart
// set, decides when they are evaluated again, keeps the fonts ordered by import and by last
// activation for the rules on the last N fonts, and describes rules in words.
class SmartGroupController : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReferenceLimit = 20;

    static SmartGroupController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();
    SmartGroupController();
    ~SmartGroupController() override;

    // Where the evaluator finds the items and fonts; the source list sets the items when it
    // is built. Without an engine the shared one is used.
    void setSourceItems(const std::shared_ptr<SourceItem> &setsItem,
                        const std::shared_ptr<SourceItem> &serversItem);
    // The engine the smart sets read; tests and benchmarks give one of their own.
    void setFontController(EngineAccess *engine);
    EngineAccess &fontController() const;
    // Called after a refresh with whether the selected item's contents changed.
    void setViewRefresher(std::function<void()> refresher) { m_viewRefresher = std::move(refresher); }

    // --- Evaluation and refresh (main thread) ---
    void refreshSmartGroups();
    void _refreshSmartGroups();
    void _refreshServerSmartGroups();
    void _refreshServerSmartGroupsForServer(SourceItem *serverItem);
    void refreshSmartGroupsAfterSetManipulation();
    // The containers whose activation changed; none known refreshes everything.
    void refreshSmartGroupsBecauseActivationStateChanged(const FontContainerList &changed = {});
    // fromTimerOrNotice: the midnight timer fired or the clock changed.
    void refreshSmartGroupsWithTimerelatedRules(bool fromTimerOrNotice);
    // Evaluates the smart sets below the items at once, on the calling thread.
    void _refreshSmartGroupsInSets(const SourceItemList &items, const FontList &fonts);
    // The containers were added to, removed from or changed in the library: only their faces
    // are tested again, against the rules of each local smart set (any thread; the work is
    // done on the main thread). Sets on the last N fonts are refreshed in full on a worker.
    void refreshSmartGroupsForContainers(const FontContainerList &containers);
    void _refreshContainersAndFontCountForSmartSet(FontSet &set, const FontList &fonts);
    // When the midnight timer fires next (for tests).
    QDateTime nextTimerDate() const;
    bool midnightTimerIsArmed() const { return m_refreshTimer.isActive(); }
    int refreshCount() const { return m_refreshCount; }
    // Whether a refresh runs on a worker and its results are not yet in the sets.
    bool isRefreshing() const { return m_refreshRunning || m_refreshPending; }
    // The minute check of the clock: true when the time zone or the wall clock moved since
    // the last look.
    bool clockOrTimeZoneChanged();

    // --- Queries ---
    bool existsSmartGroupWithRule(int baseCriteria) const;
    bool existsSmartGroupWithActivationStateRelatedRule() const;
    std::optional<SmartGroupRuleList> smartGroupRulesFromSmartGroup(FontSet &set);
    std::optional<SmartGroupRuleList> smartGroupRulesFromCriterias(
        const SmartGroupRuleDicts &criterias, qint64 &ttl,
        SmartGroupCompileContext *context = nullptr);
    bool endlessLoppForSmartGroupRules(const SmartGroupRuleDicts &criterias);
    static bool fontMatchesAll(const Font &font, bool matchesAll, const SmartGroupRuleList &rules);
    static bool fontMatchesAll(const Font &font, const FontContainer &container, bool matchesAll,
                               const SmartGroupRuleList &rules);
    std::shared_ptr<const SortedFontList> sortedFontsByImportDate();
    std::shared_ptr<const SortedFontList> sortedFontsByActivationDate();

    // --- Upkeep of the shared lists (any thread) ---
    void addFontsToSortedListsBecauseImportedContainers(const FontContainerList &containers);
    void removeFontsFromSortedListsBecauseDeletedContainers(const FontContainerList &containers);
    void sortFontsByActivationDateBecauseActivationStateChanged();
    void toggleSytemFontsInSmartGroups();
    // Drops the lists (a new library was loaded).
    void resetSortedLists();

    // --- Rule upkeep ---
    void removeTaggingId(int tagId, int taggingType);

    // --- Descriptions ---
    QString descriptionForCriteria(const SmartGroupRuleDict &criteria, bool upperCase) const;
    QString descriptionForCriterias(const SmartGroupRuleDicts &criterias, bool mustMatchAllRules,
                                    bool allowMultiLines) const;
    static QString _stringForBaseCriteriaType(int type, bool upperCase);
    static QString _stringForSubCriteriaType(int type);
    static QString featureNameForPair(int type, int selector);

private:
    static SmartGroupController *s_shared;
    class RefreshContext;
    struct LocalState;
    struct SetOutcome;
    struct FullRefresh;
    using RuleSnapshot = QHash<const FontSet *, std::pair<SmartGroupRuleDicts, bool>>;
    static std::vector<std::shared_ptr<FontSet>> smartSetsIn(const SourceItemList &items);
    std::vector<SetOutcome> evaluateSets(const std::vector<std::shared_ptr<FontSet>> &sets,
                                         const FontList &fonts, RefreshContext &context);
    static void applyOutcomes(std::vector<SetOutcome> &outcomes);
    // The local smart sets evaluated in full on a worker; their results are put on the sets
    // on the main thread.
    void startFullRefresh(bool thenRefreshViews);
    // Takes the only reference, so that the old results are freed off the main thread.
    void applyFullRefresh(std::shared_ptr<FullRefresh> result, quint64 generation);
    void waitForWorker();
    void refreshIncrementally(const FontContainerList &containers);
    void refreshViews();
    void changeSortedList(std::shared_ptr<SortedFontList> SmartGroupController::*list,
                          const std::function<void(FontList &)> &edit);
    SourceItemList localItems() const;
    SourceItemList serverItems() const;
    bool anySmartSetIn(const SourceItemList &items, const std::function<bool(const FontSet &)> &test) const;
    void armTimer();
    void startTimers();
    static void sortByImportDate(FontList &fonts);
    static void sortByActivationDate(FontList &fonts);
    bool showSystemFonts() const;

    std::weak_ptr<SourceItem> m_setsItem;
    std::weak_ptr<SourceItem> m_serversItem;
    EngineAccess *m_engine = nullptr;
    std::function<void()> m_viewRefresher;
    // Children, so that they follow the controller to the main thread.
    QTimer m_refreshTimer{this};
    QTimer m_clockCheckTimer{this};
    QElapsedTimer m_steadyClock;
    QByteArray m_timeZoneId;
    qint64 m_lastWallClock = 0;
    qint64 m_lastSteadyClock = 0;
    // Guards both pointers: the engine's threads replace the lists, evaluation reads them.
    mutable std::recursive_mutex m_listsLock;
    std::shared_ptr<SortedFontList> _sortedFontsByImportDate;
    std::shared_ptr<SortedFontList> _sortedFontsByActivationDate;
    int m_refreshCount = 0;
    // Serialises the upkeep of the lists; m_listsLock only guards taking and swapping them.
    std::mutex m_listsWriteLock;
    // Main thread only.
    std::shared_ptr<LocalState> m_state;
    std::future<void> m_worker;
    quint64 m_generation = 0;
    bool m_refreshRunning = false;
    bool m_refreshPending = false;
    bool m_viewRefreshPending = false;
    FontContainerList m_changedDuringRefresh;
};
