#pragma once

#include <QString>

#include <vector>

// Titles that a line of text drawn as a painter draws one must take as it takes them: scripts
// of other fonts and directions, the characters a single line turns into spaces or breaks at,
// several variants of one title, the first that fits to be drawn, and titles that eliding gives
// back whole though they are too wide.
struct HardTitle
{
    const char *name;
    QString text;
};

inline std::vector<HardTitle> hardTitles()
{
    const QChar variants(0x9c);
    return {
        {"short", QStringLiteral("Noto Sans Bold")},
        {"long", QStringLiteral("A rather long title of a file with many faces, each of a family of its own")},
        {"empty", QString()},
        {"one letter", QStringLiteral("W")},
        {"an ellipsis of its own", QStringLiteral("Ends in an ellipsis\u2026")},
        {"newline and tab", QStringLiteral("Line one\nline two\tafter a tab\r")},
        {"trailing spaces", QStringLiteral("Trailing spaces   ")},
        {"line separator", QStringLiteral("First line") + QChar::LineSeparator + QStringLiteral("second line")},
        {"hangul and han", QStringLiteral("은 그래픽 돋움 漢字 Regular")},
        {"arabic", QStringLiteral("نوتو نسخ عربي عريض  ")},
        {"mixed direction", QStringLiteral("Noto Naskh عربي (Bold) 123 نسخ!")},
        {"variants", QStringLiteral("Helvetica Neue Condensed Bold Oblique") + variants
                         + QStringLiteral("Helvetica Cond Bold Obl") + variants + QStringLiteral("HCBO")},
    };
}
