#pragma once

#include <cstddef>
#include <string>

namespace TPX::Illustrator {

// The largest XMP packet read: AI files carry thumbnails in theirs, but nothing near this.
inline constexpr std::size_t kMaxXmpPacketSize = 8 * 1024 * 1024;

// Sets up and ends the XMP toolkit's layers (counted: every init has its terminate).
bool initializeXmp();
void terminateXmp();

// The XMP packet of a file. False when the toolkit cannot open the file or finds no packet.
// Throws std::runtime_error when the packet is larger than kMaxXmpPacketSize or the toolkit
// cannot read the packet it found.
bool readXmpPacket(const std::string &path, std::string &packet);

} // namespace TPX::Illustrator
