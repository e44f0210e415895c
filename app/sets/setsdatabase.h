#pragma once

#include "sets/fontset.h"

class DBController;
class EngineAccess;

// Rebuilding the stored source items from the library database.
namespace SetsDatabase {

// Stored sets, folders and smart sets (types 7, 8, 6), in no fixed order. Smart sets
// without a rule are left out; members without a library container are skipped.
QList<FontSet::Ptr> fontSetsFromDatabase(DBController &db, EngineAccess &engine);
// Application sets with their sub-sets; the top-level ones are answered.
QList<FontSet::Ptr> applicationSetsFromDatabase(DBController &db, EngineAccess &engine);
// Request sets of type 51 or 52, in row order.
QList<FontSet::Ptr> fontRequestsFromFromDatabaseWithType(DBController &db, EngineAccess &engine,
                                                         int type);
PureSourceItemPtr pureCollectionSourceItemWithName(DBController &db, const QString &name);
// The rules of every smart set by serial, as the loader reads them.
QHash<quint64, SmartGroupRuleDicts> smartGroupRulesFromDatabase(DBController &db);
// The small-capitals pairs in the form the features reader uses ("37=1", "38=1").
QString normalizedFeatureValue(const QString &value);

}
