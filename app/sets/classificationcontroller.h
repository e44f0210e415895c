#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DBController;

// One classification entry: "id", "name", "isVelmora", "velmoraID" (and "image").
using ClassificationEntry = QVariantMap;
using ClassificationList = QList<ClassificationEntry>;

// The owner of the usage, theme and category lists (maker-supplied and custom).
class ClassificationController : public QObject
{
    Q_OBJECT
public:
    static ClassificationController &sharedController();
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
    bool renameCustomEntry(const ClassificationEntry &entry, const QString &title, int type);

private:
    ClassificationList m_velmora[3];
    ClassificationList m_custom[3];
    quint32 m_counters[3] = {9999, 9999, 9999};
    void sortList(ClassificationList &list);
    void storeEntry(const ClassificationEntry &entry, int type, bool isVelmora);
};
