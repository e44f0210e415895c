#pragma once
// Which fonts a document uses: the type dispatch over the parsers. Safe on any thread.
#include "documents/documentfontinfo.h"

#include <QStringList>

#include <optional>

namespace DocumentFonts {

// The extensions of the documents that are read, in lower case.
const QStringList &acceptedExtensions();
bool isAcceptedDocument(const QString &path);

// The fonts of the document at path (a file, or a package folder such as ".rtfd"), or nothing
// for a document of no known type.
std::optional<ParseResult> fontInfosForFile(const QString &path);

} // namespace DocumentFonts
