#pragma once

#include "library/librarytypes.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the restyling controls show for the page's selection, read from the page engine's
// report: per property the values of the selected elements and their descendants (one value
// when they agree) and whether any of them was changed.
struct WebPreviewSelection
{
    enum Property { Font, Size, TextColor, BackgroundColor, LineHeight, PropertyCount };

    bool isValid = false;
    QString summary;         // "1 p (intro), 2 span" or "Nothing selected"
    QString className;       // title of the class-name pop-up
    QString fontText;        // "Original font", the PostScript name, or "Different fonts"
    int fontId = 0;          // 0 when none or several
    FontPtr font;            // the font of fontId on the page, when any
    int size = 0;            // pixels; 0 when several
    int lineHeight = 0;      // percent; -1 "normal"; 0 when several
    std::optional<QColor> textColor;
    std::optional<QColor> backgroundColor;
    bool canReset[PropertyCount] = {};

    // The engine's report (see the page engine's TPX_selectionReport) with the page's fonts.
    static WebPreviewSelection fromReport(const QJsonObject &report,
                                          const std::function<FontPtr(int)> &fontForId);
    // "%ld %@" per distinct element name, sorted with numbers by value, joined by ", ".
    static QString summaryOfElements(const QStringList &names);

    // The leading whole number of a CSS or field value ("16px", "120 %"); 0 without one.
    static int leadingNumber(const QString &text);

    QString sizeText() const;
    QString lineHeightText() const;
};
