#pragma once

#include "library/font.h"
#include "library/fontbasecontainer.h"
#include "library/fontcontainer.h"
#include "sets/sourceitem.h"

#include <QMetaType>
#include <QVariant>

// Row objects travel in the remembered selection of a source item (a QVariantList).
Q_DECLARE_METATYPE(FontPtr)
Q_DECLARE_METATYPE(FontBaseContainerPtr)
Q_DECLARE_METATYPE(SourceItemPtr)

namespace Browser {

// Sources whose fonts live on a font server.
inline bool isServerSource(int type)
{
    return type == 111 || type == 112 || type == 120 || type == 121 || type == 122;
}

inline QVariant variantForRow(const FontBaseContainerPtr &row) { return QVariant::fromValue(row); }
inline QVariant variantForFace(const FontPtr &face) { return QVariant::fromValue(face); }

// The row object (container or grouping row) a remembered entry holds, or null.
inline FontBaseContainerPtr rowFromVariant(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FontBaseContainerPtr>()
               ? value.value<FontBaseContainerPtr>()
               : FontBaseContainerPtr();
}

inline FontPtr faceFromVariant(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FontPtr>() ? value.value<FontPtr>() : FontPtr();
}

// The same without a copy, for lists that are only read.
inline const FontBaseContainerPtr *rowSlotFromVariant(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FontBaseContainerPtr>()
               ? static_cast<const FontBaseContainerPtr *>(value.constData())
               : nullptr;
}

inline const Font *facePointerFromVariant(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FontPtr>()
               ? static_cast<const FontPtr *>(value.constData())->get()
               : nullptr;
}

} // namespace Browser
