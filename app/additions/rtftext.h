#pragma once

#include <QByteArray>
#include <QString>

// The text of an RTF document, without its formatting: paragraphs as line feeds, tabs kept,
// characters from \'hh (Windows-1252) and \uN escapes; font tables, style sheets, pictures
// and other destinations left out. Damaged input gives what could be read; nesting is capped.
QString plainTextFromRtf(const QByteArray &rtf);
