#pragma once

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

// FontFormatType codes.
enum FontFormatType : int {
    FontFormatUnknown = 0,
    FontFormatTrueTypeMac = 1,
    FontFormatMacPostScript = 2,
    FontFormatOpenTypePS = 3,
    FontFormatOpenTypeTT = 4,
    FontFormatTrueTypePC = 5,
    FontFormatDataForkSuitcase = 6,
    FontFormatAAT = 7,
    FontFormatTrueTypeCollection = 8,
    FontFormatWindowsPostScript = 9,
    FontFormatWOFF = 10,
    FontFormatEOT = 11,
    FontFormatSVG = 12,
};

// Grouping kind of a row that stands for several faces.
enum BaseContainerType : int {
    BaseContainerTypeWindowsFamily = 1,
    BaseContainerTypeFamily = 3,
};

// The server containers collected for one bulk insert into a server cache database.
using ServerContainerBatch = FontContainerList;
