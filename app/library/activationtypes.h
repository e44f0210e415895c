#pragma once

#include "additions/sqlstatement.h"
#include "library/librarytypes.h"
#include "platform/fontmanager.h"

#include <QList>
#include <QVariant>

#include <unordered_set>

// The collections the model's activation steps fill for the engine: the containers whose
// files are to be registered or unregistered, the faces whose enabled state changed, and the
// single faces to enable or disable in files that stay registered.
using FontContainerSet = std::unordered_set<FontContainerPtr>;
using FontPtrSet = std::unordered_set<FontPtr>;
using FontDescriptorList = QList<FontFileDescriptor>;

// The stored activation state of containers and their faces, gathered for one write: one
// prepared statement each, run for all its rows. Rows that already hold the state are left
// alone, so a large activation writes only what changed.
struct ActivationStateRows
{
    QList<QVariantList> containers;      // activate, count, lastActivated, containerID
    QList<QVariantList> facesByRowID;    // disable, ROWID
    QList<QVariantList> facesByName;     // disable, containerID, psName
    QList<QVariantList> allFacesEnabled; // containerID

    bool isEmpty() const
    {
        return containers.isEmpty() && facesByRowID.isEmpty() && facesByName.isEmpty()
               && allFacesEnabled.isEmpty();
    }
    QList<SqlRowBatch> batches() const
    {
        return {{QStringLiteral("UPDATE containers SET activate = ?, count = ?, lastActivated = ? "
                                "WHERE containerID = ?;"),
                 containers},
                {QStringLiteral("UPDATE fonts SET disable = ?1 WHERE ROWID = ?2 "
                                "AND disable IS NOT ?1;"),
                 facesByRowID},
                {QStringLiteral("UPDATE fonts SET disable = ?1 WHERE containerID = ?2 "
                                "AND psName = ?3 AND disable IS NOT ?1;"),
                 facesByName},
                {QStringLiteral("UPDATE fonts SET disable = 0 WHERE containerID = ? "
                                "AND disable IS NOT 0;"),
                 allFacesEnabled}};
    }
};
