#pragma once

#include <QString>

// Small operations on texts that every subsystem uses. Category operations of the
// original become free functions taking the receiver first.

// The text with every single quote doubled, for a literal between single quotes in SQL.
// A text without a quote comes back unchanged (sharing its data).
QString sqlString(const QString &text);
