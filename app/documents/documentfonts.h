#pragma once
// Which fonts a document uses: the type dispatch over the parsers. Safe on any thread.
#include "documents/documentfontinfo.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace DocumentFonts {

// The extensions of the documents that are read, in lower case.
const QStringList &acceptedExtensions();
bool isAcceptedDocument(const QString &path);

// The fonts of the document at path (a file, or a package folder such as ".rtfd"), or nothing
// for a document of no known type. Only regular files are read, and none larger than the cap
// of its kind. A set stop flag ends the read early, with a reason.
std::optional<ParseResult> fontInfosForFile(const QString &path,
                                            const std::atomic<bool> *stop = nullptr);

// Called with the path once a document is open and its size taken, before its bytes are read:
// lets a test change the file at that moment. Not thread-safe; set it while no scan runs.
void setSizeTakenHook(std::function<void(const QString &)> hook);

} // namespace DocumentFonts
