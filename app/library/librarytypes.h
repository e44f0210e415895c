#pragma once

#include "fontfile/fontformatfilter.h"

#include <QList>

#include <memory>

class Font;
class FontContainer;
class FontBaseContainer;

using FontPtr = std::shared_ptr<Font>;
using FontContainerPtr = std::shared_ptr<FontContainer>;
using FontBaseContainerPtr = std::shared_ptr<FontBaseContainer>;
using FontList = QList<FontPtr>;
using FontContainerList = QList<FontContainerPtr>;

// A shared pointer may be moved as its bytes: lists of faces grow without moving each one,
// and a QVariant holds one in place instead of on the heap (a whole library's selection is
// remembered as variants).
Q_DECLARE_TYPEINFO(FontPtr, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(FontContainerPtr, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(FontBaseContainerPtr, Q_RELOCATABLE_TYPE);

// FontFormatType codes (kFormat...) are the reader's.

// Grouping kind of a row that stands for several faces.
enum BaseContainerType : int {
    BaseContainerTypeWindowsFamily = 1,
    BaseContainerTypeFamily = 3,
};

// The server containers collected for one bulk insert into a server cache database.
using ServerContainerBatch = FontContainerList;
