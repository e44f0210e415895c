#pragma once

#include <QString>

// fontconfig's answer for a family pattern ("sans-serif", "monospace:bold").
namespace FontMatch {

struct MatchedFace
{
    QString path;
    int faceIndex = 0;
    bool isValid() const { return !path.isEmpty(); }
};

// The file and face fontconfig picks for the pattern; invalid when it gives none.
MatchedFace bestMatch(const QString &pattern);

} // namespace FontMatch
