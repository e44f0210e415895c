#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

// The character-set and feature codes of a store font ("cf"), shown as a row of small
// pictures in the features column, and the geometry every view of them shares.
namespace StoreCharacterSets {

constexpr int kPictureSize = 14;
constexpr int kPitch = 16;

// The codes of a "cf" value; a list whose only entry is empty means none.
QStringList codes(const QVariant &value);
// Short description (a label) and long explanation of a code; an unknown code is its own label.
QString shortText(const QString &code);
QString longText(const QString &code);
// A few letters drawn inside the code's picture.
QString pictureText(const QString &code);

// What a cell of the given width shows: codes 0..lastVisible as their own pictures, then the
// arrow at lastVisible + 1 when some codes do not fit.
struct CellLayout
{
    int lastVisible = -1;
    bool arrow = false;
};
CellLayout cellLayout(const QStringList &codes, int width);
// The picture under a point given relative to the cell's top-left corner, or -1.
int pictureAt(const QStringList &codes, int width, QPoint point);

// Column widths hold whole pictures: the nearest width that is 14 mod 16 (the smaller on a tie).
int snappedColumnWidth(int width);
// The width that shows every one of count pictures.
int fittedColumnWidth(int count);
// Height of the vertical list of count codes with labels.
int bestHeight(int count);

} // namespace StoreCharacterSets
