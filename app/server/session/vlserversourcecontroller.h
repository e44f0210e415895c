#pragma once
// The sets and folders of one font server under its item in the source list. Logged in, they
// come from the server and are written to the server's cache database; otherwise they are
// rebuilt from that cache, so the server's sets stay visible offline. Main thread only.

#include "sets/fontset.h"
#include "sets/specialset.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class VLServerController;
class VLSource;
class VLXMLCreator;
class VLXMLParser;

class VLServerSourceController
{
public:
    // One exchange of a request and its reply; null when no readable reply came.
    using Sender = std::function<std::shared_ptr<VLXMLParser>(const VLXMLCreator &request)>;
    using ClientInformation = std::function<class VLAppInformation *()>;

    VLServerSourceController(const SpecialSet::Ptr &serverItem, QString databaseIdentifier,
                             ClientInformation information, Sender sender);

    struct Result
    {
        bool fromServer = false; // the tree was made from a good reply
        QString errorDescription; // the server's reason when its reply was refused
        // The fonts of sets the server marks "users must download": those not here yet, and
        // (for sets also marked to be activated) those to activate once they are here.
        FontContainerList toDownload;
        FontContainerList toActivate;
    };
    // Rebuilds the server's part of the source list: from the server when loggedIn, else from
    // the cache. A refused or missing reply keeps the cache as it was and shows the cached
    // tree, so what the user had stays visible. Logged in, the server's fonts outside the sets
    // shown may only be previewed, unless the user may write the master server's sets. The
    // forced sets' fonts that are here and not active are activated at once (not for good).
    Result _reloadSources(bool loggedIn, bool mayWriteMasterSources = false);

    // Called around every change of the server's items (begin true, then false), so that the
    // source list is told before and after the tree changes.
    using ChangeNotifier = std::function<void(bool begin)>;
    void setChangeNotifier(ChangeNotifier notifier) { m_changeNotifier = std::move(notifier); }
    // Puts the full containers in the places of the empty ones of the same ids in the sets.
    void replaceContainers(const FontContainerList &fresh);

    // Creates a set (type 2) or folder (type 3) on the server under the parent item (a set
    // stands for its folder; anything else means the top level). The new source id, 0 when
    // the server refused (its reason is shown).
    qint64 _addNewSourceWithTitle(const QString &title, const SourceItem *parent, int type);
    // The same under a parent given by its source id (0: the top level).
    qint64 _addNewSourceWithTitle(const QString &title, qint64 parentId, int type);
    // Copies a local set or smart set (a server set holding the fonts the map names on the
    // server) or folder (a server folder with copies of its children) under the parent. The
    // new top source id, 0 when the server refused one of them (what was made stays).
    qint64 _addNewSourceRecusiveWithLocalTemplate(const SourceItem &localTemplate, qint64 parentId,
                                                  const QHash<quint64, qint64> &localToServer);
    // Renames a server set, folder or smart set; the server's title is taken. False when the
    // server refused: nothing changes here.
    bool renameSource(const FontSet::Ptr &item, const QString &title);
    // The server took new details of a set or folder: the list shows them at once.
    void sourceDetailsSaved(const FontSet::Ptr &item, const QString &title, const QString &comment,
                            bool forceDownload);

    // Removes a server set, folder or smart set on the server, then from the list and the
    // cache. False when the server refused: the item stays where it was.
    bool removeSource(const FontSet::Ptr &item);
    // Moves a server set, folder or smart set under a folder of the same server, or to its top
    // (the server item). The item is moved in the tree only once the server agreed; a target
    // inside the item itself, or of another server, is refused without asking the server.
    bool canMoveSource(const FontSet *item, const SourceItem *target) const;
    bool moveSource(const FontSet::Ptr &item, const SourceItemPtr &target);
    // Asks the server to copy a set or folder under the target (a folder of this server or the
    // server item). The copy's source id, 0 when refused. The caller reloads to show it.
    qint64 duplicateSource(const FontSet::Ptr &item, const SourceItem *target);
    // Saves a smart set's criteria on the server (serialID 0: a new one), or a copy of it under
    // the parent. The saved item, the new copy, or null when refused or not sendable.
    FontSet::Ptr saveSmartSet(const FontSet::Ptr &item, const SourceItemPtr &parent, bool asCopy, const QString &title,
                              const SmartGroupRuleDicts &rules, bool matchAll, bool isGlobal);
    // Adds fonts of this server to a server set; those the set holds already are not sent.
    // True when nothing needed sending or the server agreed (the caller reloads).
    bool addContainers(const FontContainerList &containers, const FontSet::Ptr &set, bool *sent = nullptr);
    // Deletes a server set and its fonts on the server (they leave every set of the server and
    // its library). Only once the server agreed are the fonts taken out of use here (without
    // touching what the library records), out of the server's items and its cache, and the
    // set out of the list. False when refused: everything stays.
    bool removeServerSetAndContainedFonts(const FontSet::Ptr &set);
    // Puts the server's containers into one of its sets; the reply is not examined (the
    // reload that follows shows what the server made of it). An upload sends it on its own
    // connection through `sender`.
    using ConnectedSender = Sender;
    void addContainerIds(qint64 setId, const QList<qint64> &containerIds, const ConnectedSender &sender = {});
    // Takes fonts out of a server set on the server, then out of the cache and the item.
    bool removeContainers(const FontContainerList &containers, const FontSet::Ptr &set);

    // The set or folder the last reload made for this source id, or null.
    FontSet::Ptr itemForSourceId(qint64 sourceId) const { return m_sourceIdToItem.value(sourceId); }
    QList<qint64> sourceIds() const { return m_sourceIdToItem.keys(); }

private:
    struct Row
    {
        qint64 serialID = 0;
        int type = 120;
        QString title;
        QString comment;
        qint64 parentSerialID = 0;
        int rights = 0; // 0 no access, 1 read only, 2 read and write
        QList<qint64> containerIds;
        bool forceDownload = false;
        bool forceActivate = false;
    };
    struct SmartRow
    {
        qint64 smartSourceId = 0;
        qint64 parentSourceId = 0;
        QString title;
        QString comment;
        bool matchAll = false;
        bool isGlobal = false;
        SmartGroupRuleDicts rules;
    };
    // Read from the reply; false when a folder and none of its children are shown.
    bool collect(VLSource &source, qint64 parentId, QList<Row> &rows);
    void rebuild(const QList<Row> &rows, const QList<SmartRow> &smartRows, bool online);
    void forcedFonts(const QList<Row> &rows, Result &result) const;
    // Runs the change of the server's items between the notifier's two calls.
    void changing(const std::function<void()> &change);
    void markPreviewOnlyContainers(bool mayWriteMasterSources);
    bool writeCache(const QList<Row> &rows);
    void runInCache(class SqlBatch &batch) const;
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request, bool alert) const;
    QList<Row> rowsFromCache() const;
    QList<SmartRow> smartRowsFromCache() const;

    SpecialSet::Ptr m_serverItem;
    QString m_databaseIdentifier;
    ClientInformation m_information;
    Sender m_sender;
    QHash<qint64, FontSet::Ptr> m_sourceIdToItem;
    ChangeNotifier m_changeNotifier;
};
