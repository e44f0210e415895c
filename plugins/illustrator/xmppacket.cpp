#include "xmppacket.h"

#include <exempi/xmp.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace TPX::Illustrator {

namespace {

// Whether the file holds the start of an XMP packet: the toolkit drops a packet it cannot
// parse without a word, which would let a damaged file pass for one without fonts.
bool holdsPacketStart(const std::string &path)
{
    static const char kMarker[] = "<?xpacket begin=";
    const std::size_t markerLength = sizeof(kMarker) - 1;
    std::ifstream in(path, std::ios::binary);
    std::string window;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof(buffer));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        // Keep the tail of the previous block so a marker across two blocks is found.
        window.erase(0, window.size() > markerLength ? window.size() - markerLength : 0);
        window.append(buffer, std::size_t(got));
        if (window.find(kMarker) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

bool initializeXmp() { return xmp_init(); }

void terminateXmp() { xmp_terminate(); }

bool readXmpPacket(const std::string &path, std::string &packet)
{
    packet.clear();
    // The file's format is not known in advance (AI files are PDF files or PostScript).
    std::unique_ptr<_XmpFile, bool (*)(XmpFilePtr)> file(xmp_files_open_new(path.c_str(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_ONLYXMP)),
                                                         xmp_files_free);
    if (!file)
        return false;
    std::unique_ptr<_XmpString, void (*)(XmpStringPtr)> text(xmp_string_new(), xmp_string_free);
    // The toolkit hands out a file object also when it opened nothing.
    XmpOpenFileOptions options{};
    XmpFileType format{};
    XmpFileFormatOptions flags{};
    if (!xmp_files_get_file_info(file.get(), text.get(), &options, &format, &flags))
        return false;
    XmpPacketInfo information{};
    const bool found = xmp_files_get_xmp_xmpstring(file.get(), text.get(), &information);
    if (found) {
        const std::size_t length = xmp_string_len(text.get());
        if (length > kMaxXmpPacketSize)
            throw std::runtime_error("The file's XMP packet (" + std::to_string(length)
                                     + " bytes) is larger than the " + std::to_string(kMaxXmpPacketSize)
                                     + " bytes read.");
        packet.assign(xmp_string_cstr(text.get()), length);
    }
    xmp_files_close(file.get(), XMP_CLOSE_NOOPTION);
    if (!found && holdsPacketStart(path))
        throw std::runtime_error("The file's XMP packet is damaged and cannot be read.");
    return found && !packet.empty();
}

} // namespace TPX::Illustrator
