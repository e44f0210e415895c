#pragma once

#include <QString>

#include <ostream>
#include <string>

// A QString in the test framework's messages: its text in quotes (NULL for a null one), not
// its bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << (text.isNull() ? std::string("NULL") : '"' + text.toStdString() + '"');
}
