#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariantMap>

class DBController;
class QNetworkAccessManager;
class QNetworkReply;
#include "library/librarytypes.h"

// One classification entry: "id", "name", "isVelmora", "velmoraID" (and "image").
using ClassificationEntry = QVariantMap;
using ClassificationList = QList<ClassificationEntry>;

// The owner of the usage, theme and category lists (maker-supplied and custom).
class ClassificationController : public QObject
{
    Q_OBJECT
public:
    static ClassificationController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();
    ClassificationController();

    // (Re)reads the six lists and the id counters from the library database.
    void reload(DBController &db);

    const ClassificationList &velmoraListForClassificationType(int type) const;
    const ClassificationList &customListForClassificationType(int type) const;
    // Name of an id: above 9999 from the custom list, else from the maker's; null when none.
    QString nameForNumber(int type, int number) const;
    // Names of the ids that have an entry, sorted case-insensitively.
    QStringList namesForNumbers(int type, const QSet<int> &numbers) const;
    QString validatedTitle(const QString &title, int type) const;
    static QString defaultTitleForClassificationType(int type);
    static QString sqlTaggingTableNameForClassificationType(int type);
    static QString sqlTaggingValueColumnNameForClassificationType(int type);
    quint32 generateNewTaggingIdForClassificationType(int type);

    ClassificationEntry addCustomEntryForClassificationType(int type);
    bool renameCustomEntry(const ClassificationEntry &entry, const QString &title, int type,
                           QObject *sender = nullptr);
    // Asks first when a face carries the entry; false when the user declined.
    bool removeCustomEntry(const ClassificationEntry &entry, int type, QObject *sender = nullptr);
    void refreshOtherWindowsWithClassificationType(int type, QObject *sender);
    static QString notificationNameForClassificationType(int type);

    // --- Auto-classification from the store (type 1, 2, 3 or -1 for all three) ---
    void updateClassificationForFonts(const FontList &fonts, int type);
    void cancelProgress();
    // The type of the running update; 0 when none runs.
    int runningClassificationType() const { return m_runningType; }
    // The request body for the faces and type (without the store's own parameters order).
    static QString classificationRequestBody(const FontList &fonts, int type);

signals:
    // The update finished, failed or was cancelled.
    void classificationUpdateEnded();
    // The reply is in and is being applied: the fetch can no longer be cancelled.
    void classificationReplyArrived();
    void classificationProgress(qint64 received, qint64 expected);

private:
    static ClassificationController *s_shared;
    void connectionFinished();
    void closeProgress();
    void processReply(const QVariantMap &reply, const QByteArray &raw, int type, QString &batch);
    void _updateTaggingWithNewList(const QVariantList &list, QHash<int, int> &velmoraIdToLocalId,
                                   int type);

    int m_runningType = 0;
    FontList m_fontsToClassify;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    QByteArray m_received;
    ClassificationList m_velmora[3];
    ClassificationList m_custom[3];
    quint32 m_counters[3] = {9999, 9999, 9999};
    void sortList(ClassificationList &list);
    void storeEntry(const ClassificationEntry &entry, int type, bool isVelmora);
};
