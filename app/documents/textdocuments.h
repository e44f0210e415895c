#pragma once
// The parsers of documents read as text: RTF font tables, EPS comments, SVG font families and
// the XML of Pages and Keynote documents. Each takes the document's bytes.
#include "documents/documentfontinfo.h"

#include <QByteArrayView>

namespace DocumentFonts {

// The name cleaning of RTF, EPS and SVG: the whole name as its format ends it, trimmed, without
// a subset's tag ("ABCDEF+") and kept when it has at least minimumLength characters (five for
// names a heuristic finds; a name a comment states as a font name may be shorter); "(atend)"
// is no name.
void cleanFontName(QByteArrayView raw, FontInfos &infos, qsizetype minimumLength = 5);

ParseResult fontsInRtf(QByteArrayView data);
ParseResult fontsInEps(QByteArrayView data);
ParseResult fontsInSvg(QByteArrayView data);
ParseResult fontsInXml(QByteArrayView data);

// UTF-16 and UTF-32 texts (by their byte order mark) as UTF-8; anything else as it is, sharing
// data's bytes, since every name the text parsers keep is ASCII or taken as UTF-8.
QByteArray textBytes(QByteArrayView data);

} // namespace DocumentFonts
