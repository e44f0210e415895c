#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether every row that matches `words` also matches `former`: each former word lies
// within one of the new ones.
bool narrows(const QSet<QString> &words, const QSet<QString> &former);

// The search words folded like the texts, so that a case-sensitive search finds what a
// case-insensitive one would.
QStringList foldedWords(const QSet<QString> &words);

// Whether the folded text holds every folded word; inline, as a search asks it of every row.
inline bool containsAll(QStringView foldedText, const QStringList &foldedWords)
{
    for (const QString &word : foldedWords)
        if (!foldedText.contains(word, Qt::CaseSensitive))
            return false;
    return true;
}

// Texts laid back to back: text t is units[offsets[t] .. offsets[t + 1]), and the texts of
// container c are numbers first[c] .. first[c + 1].
struct PackedTexts {
    const char16_t *units;
    const std::uint32_t *offsets;
    const qsizetype *first;
};

// Appends to `kept`, in order, every container of [begin, end) one of whose texts holds every
// folded word. The containers' texts are contiguous, so the longest word is
// looked for through them in one scan, and only the texts it lands in are asked for the
// rest; a hit across two texts' boundary is no match.
void keepContainersMatching(const PackedTexts &texts, qsizetype begin, qsizetype end,
                            const QStringList &foldedWords, std::vector<qsizetype> &kept);
