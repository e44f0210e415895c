// The search field's words: how one search relates to the last, and matching them against
// the folded texts of the rows.
#include "browser/searchwords.h"

#include <algorithm>

bool narrows(const QSet<QString> &words, const QSet<QString> &former)
{
    for (const QString &old : former) {
        if (old.isEmpty())
            continue;
        const bool within = std::any_of(words.cbegin(), words.cend(), [&old](const QString &word) {
            return word.contains(old, Qt::CaseInsensitive);
        });
        if (!within)
            return false;
    }
    return true;
}

QStringList foldedWords(const QSet<QString> &words)
{
    QStringList folded;
    for (const QString &word : words)
        if (!word.isEmpty())
            folded.append(word.toCaseFolded());
    return folded;
}
