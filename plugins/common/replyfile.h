#pragma once

#include <cstddef>
#include <string>

namespace TPX {

// A reply the application hands over as a file descriptor: a sealed memory file holding the
// reply's UTF-8 text, as the bus would have carried it in the message itself.
namespace ReplyFile {

// The most a bus message carries: a reply in a file is not allowed more.
inline constexpr std::size_t kMaximumBytes = 128u * 1024u * 1024u;

// Reads the whole text of a sealed memory file (no further write, growth or shrinking) with
// one read. Anything else (another kind of file, an unsealed one, one larger than the maximum,
// a descriptor that cannot be read) gives false and the reason in `why`; `text` is then empty.
// The descriptor stays open: the caller owns it.
bool read(int fd, std::string &text, std::string &why);

// The text as the bus would have passed it: cut at the first NUL and with every byte that is
// not part of a UTF-8 sequence replaced.
void makeBusText(std::string &text);

} // namespace ReplyFile

} // namespace TPX
