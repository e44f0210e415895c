#pragma once

#include <QString>

#include <functional>

// Names of classification tags (usages 0, themes 1, categories 2) as the classification
// controller of the sets knows them; an unknown id has the empty name. Until the sets
// install their lookup, no tag has a name.
namespace TagNames {
using Lookup = std::function<QString(int kind, int number)>;
void setLookup(Lookup lookup);
QString nameForNumber(int kind, int number);
} // namespace TagNames
