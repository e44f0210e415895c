/*
 * Looks up labels, explanations and picture letters for font feature codes, and works out where
 * their pictures fit in a cell. A list from codes() goes to cellLayout() for drawing and to
 * pictureAt() for hit tests. Both put picture i at 16 * i and stop at the first empty code, so
 * they must change together. Labels and explanations come from one constant table and are
 * translated at each lookup.
 */
#include "store/storecharactersets.h"

#include <QCoreApplication>
#include <QHash>

namespace StoreCharacterSets {
namespace {

struct Texts
{
    const char *shortText;
    const char *longText;
};

const QHash<QString, Texts> &table()
{
    // Built once, on first use. The pointers refer to string literals, which live as long as the
    // program.
    static const QHash<QString, Texts> texts = {
        {"Latin", {"Latin", "Basic and Western European Latin letters."}},
        {"CE", {"Central European", "Latin letters for Central and Eastern European languages."}},
        {"Baltic", {"Baltic", "Latin letters for Estonian, Latvian and Lithuanian."}},
        {"Turkish", {"Turkish", "Latin letters for Turkish."}},
        {"Cyrillic", {"Cyrillic", "Cyrillic letters for Russian and other languages."}},
        {"Greek", {"Greek", "Modern Greek letters."}},
        {"Kerning", {"Kerning", "Spacing between letter pairs adjusted by the designer."}},
        {"Ligatures", {"Ligatures", "Standard ligatures such as fi and fl."}},
        {"SmallCaps", {"Small capitals", "Capital letters at the height of the lowercase."}},
        {"OldStyle", {"Old-style figures", "Figures with ascenders and descenders, for running text."}},
        {"Fractions", {"Fractions", "Built-up fractions from figures and a slash."}},
        {"Swash", {"Swashes", "Letters with decorative flourishes."}},
    };
    return texts;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("StoreCharacterSets", text);
}

} // namespace

QStringList codes(const QVariant &value)
{
    QStringList out = value.toStringList();
    // An empty string converts to a list with one empty entry, which would otherwise count as a
    // code.
    if (out.size() == 1 && out.first().isEmpty())
        out.clear();
    return out;
}

QString shortText(const QString &code)
{
    const auto it = table().constFind(code);
    return it == table().constEnd() ? code : translated(it->shortText);
}

QString longText(const QString &code)
{
    const auto it = table().constFind(code);
    return it == table().constEnd() ? QString() : translated(it->longText);
}

QString pictureText(const QString &code)
{
    static const QHash<QString, QString> abbreviations = {
        {"Latin", "La"}, {"CE", "CE"}, {"Baltic", "Ba"}, {"Turkish", "Tr"}, {"Cyrillic", "Cy"}, {"Greek", "Gr"},
        {"Kerning", "Kn"}, {"Ligatures", "fi"}, {"SmallCaps", "Sc"}, {"OldStyle", "Os"}, {"Fractions", "½"},
        {"Swash", "Sw"},
    };
    const QString known = abbreviations.value(code);
    return known.isEmpty() ? code.left(2) : known;
}

CellLayout cellLayout(const QStringList &codes, int width)
{
    CellLayout layout;
    for (int i = 0; i < codes.size(); ++i) {
        const int x = kPitch * i;
        if (codes.at(i).isEmpty() || x + kPictureSize > width)
            break;
        layout.lastVisible = i;
        // A further code has no room, so the arrow takes this slot: at width 46 four codes give
        // lastVisible 1 and the arrow in slot 2, while three codes all fit.
        if (x + kPitch + kPictureSize > width && i != codes.size() - 1) {
            layout.lastVisible = i - 1;
            layout.arrow = true;
            break;
        }
    }
    return layout;
}

int pictureAt(const QStringList &codes, int width, QPoint point)
{
    if (codes.isEmpty() || point.x() < 0 || point.y() < 0 || point.x() >= width)
        return -1;
    for (int i = 0; i < codes.size(); ++i) {
        const int x = kPitch * i;
        if (codes.at(i).isEmpty() || x + kPictureSize > width)
            break;
        // The two pixels between pictures belong to neither: x 14 and 15 give -1.
        if (point.x() >= x && point.x() < x + kPictureSize && point.y() < kPictureSize)
            return i;
    }
    return -1;
}

int snappedColumnWidth(int width)
{
    const auto fits = [](int w) { return ((w % kPitch) + kPitch) % kPitch == kPictureSize; };
    if (fits(width))
        return width;
    // The lower width is tried first, so a tie goes down: 38 gives 30, while 40 gives 46.
    for (int step = 1;; ++step) {
        if (width - step >= 0 && fits(width - step))
            return width - step;
        if (fits(width + step))
            return width + step;
    }
}

int fittedColumnWidth(int count)
{
    // No gap follows the last picture: 3 gives 46, which is 2 * 16 + 14.
    return kPitch * count - 2;
}

int bestHeight(int count)
{
    return count * kPitch + 2;
}

} // namespace StoreCharacterSets
