#pragma once

#include "sets/smartgrouprule.h"
#include "sets/sourceitem.h"

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <mutex>
#include <optional>

class FontController;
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

    // Where the evaluator finds the items and fonts; the source list sets the items when it
    // is built. Without an engine the shared one is used.
    void setSourceItems(const std::shared_ptr<SourceItem> &setsItem,
                        const std::shared_ptr<SourceItem> &serversItem);
    void setFontController(FontController *engine);
    FontController &fontController() const;
    // Called after a refresh with whether the selected item's contents changed.
    void setViewRefresher(std::function<void()> refresher) { m_viewRefresher = std::move(refresher); }

    // --- Evaluation and refresh (main thread) ---
    void refreshSmartGroups();
    void _refreshSmartGroups();
    void _refreshServerSmartGroups();
    void _refreshServerSmartGroupsForServer(SourceItem *serverItem);
    void refreshSmartGroupsAfterSetManipulation();
    void refreshSmartGroupsBecauseActivationStateChanged();
    // fromTimerOrNotice: the midnight timer fired or the clock changed.
    void refreshSmartGroupsWithTimerelatedRules(bool fromTimerOrNotice);
    void _refreshSmartGroupsInSets(const SourceItemList &items, const FontList &fonts);
    void _refreshContainersAndFontCountForSmartSet(FontSet &set, const FontList &fonts);
    // When the midnight timer fires next (for tests).
    QDateTime nextTimerDate() const;
    int refreshCount() const { return m_refreshCount; }
    // The minute check of the clock: true when the time zone or the wall clock moved since
    // the last look.
    bool clockOrTimeZoneChanged();

    // --- Queries ---
    bool existsSmartGroupWithRule(int baseCriteria) const;
    bool existsSmartGroupWithRuleOnServer(int baseCriteria, SourceItem *serverItem) const;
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
    SourceItemList localItems() const;
    SourceItemList serverItems() const;
    bool anySmartSetIn(const SourceItemList &items, const std::function<bool(const FontSet &)> &test) const;
    void armTimer();
    static void sortByImportDate(FontList &fonts);
    static void sortByActivationDate(FontList &fonts);
    bool showSystemFonts() const;

    std::weak_ptr<SourceItem> m_setsItem;
    std::weak_ptr<SourceItem> m_serversItem;
    FontController *m_engine = nullptr;
    std::function<void()> m_viewRefresher;
    QTimer m_refreshTimer;
    QTimer m_clockCheckTimer;
    QElapsedTimer m_steadyClock;
    QByteArray m_timeZoneId;
    qint64 m_lastWallClock = 0;
    qint64 m_lastSteadyClock = 0;
    // Guards both lists: the engine's threads change them, evaluation reads them.
    mutable std::recursive_mutex m_listsLock;
    std::shared_ptr<SortedFontList> _sortedFontsByImportDate;
    std::shared_ptr<SortedFontList> _sortedFontsByActivationDate;
    int m_refreshCount = 0;
};
