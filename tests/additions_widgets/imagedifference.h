/*
 * Finds the first pixel, row by row from the top, at which two images differ, and words it for a
 * test's message.
 */
#pragma once

#include <QImage>
#include <QString>

#include <string>

// Where two drawings differ first, for a failure's message.
inline std::string firstDifference(const QImage &a, const QImage &b)
{
    // Checked first because the loop reads b at a's coordinates.
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("device pixel %1,%2: %3 against %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16).toStdString();
    return "none";
}
