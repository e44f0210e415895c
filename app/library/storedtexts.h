#pragma once

// Long texts of library rows that only an information window, a printout or a report shows
// (a licence runs to hundreds of characters, and a library has one for every file). They
// stay in the library database and are read from it when asked for, through a read-only
// connection of their own, so that a reader takes no lock of the library's connection.

#include <QString>

#include <cstdint>

namespace StoredTexts {

// The number under which the rows of the database at `path` find it again (1 to 255); 0
// when the texts of that database must stay in memory (no file, or every number taken).
// A new load of the same path reopens the reading connection: the file may have been
// replaced since.
uint8_t sourceForDatabase(const QString &path);

// The licence text of the container's row in the source's database, read as a loaded row
// reads it (null, missing or invalid UTF-8 give the empty text).
QString containerLicence(uint8_t source, uint64_t containerID);

} // namespace StoredTexts
