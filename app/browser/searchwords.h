#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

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
