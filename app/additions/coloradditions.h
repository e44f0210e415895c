#pragma once

#include <QColor>
#include <QString>

// The seven label colours and conversions between colours and web colour texts.

// What a label id stands for: no label, several different labels, or one colour.
class LabelColor
{
public:
    LabelColor() = default;
    explicit LabelColor(const QColor &color) : m_color(color) {}
    // The shared marker for several different label colours; callers draw it as a mixed label.
    static const LabelColor &mixedLabelMarker();

    bool isNull() const { return !m_mixed && !m_color.isValid(); }
    bool isMixed() const { return m_mixed; }
    QColor color() const { return m_color; }
    bool operator==(const LabelColor &other) const
    {
        return m_mixed == other.m_mixed && m_color == other.m_color;
    }

private:
    QColor m_color;
    bool m_mixed = false;
};

// "labelColorRed" ... "labelColorGray" for 1 to 7, empty for other ids.
QString labelColorDefaultsKey(int labelColorID);
// -1 the mixed marker, 0 null, 1 to 7 the user's colour (read at every call so that changes
// in the preferences apply at once; the default colour when the stored one is unreadable),
// anything else null.
LabelColor colorForLabelColorID(int labelColorID);
// -1 the mixed marker, 1 to 7 the fixed default colour, anything else null.
LabelColor defaultColorForLabelColorID(int labelColorID);

// Reads "rgb(r, g, b)" and "rgba(r, g, b, a)" as the web view's script interface reports them
// (case-insensitive, parts separated by ", "); "rgba(0, 0, 0, 0)" is white and anything else
// red. The alpha is read as CSS writes it: a fraction from 0 to 1, or a percentage.
QColor colorWithJavascriptColor(const QString &text);
// "#RRGGBB", components rounded.
QString htmlColorString(const QColor &color);
// Equal red, green and blue after rounding to 0...255; alpha is not compared.
bool isEqualToHtmlColor(const QColor &color, const QColor &other);
// The colour blended by the fraction toward the other.
QColor blendedColor(const QColor &color, qreal fraction, const QColor &other);
