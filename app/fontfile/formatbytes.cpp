/*
 * Reads font data under size limits, inflates zlib streams and takes paths apart. readWholeFile()
 * opens a File, takes the size from the open handle and passes both to readAt(), which checks the
 * range before it seeks and reads.
 */
#include "fontfile/formatbytes.h"

#include "fontfile/regularfile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace formatbytes {

File::File(const std::string &path)
{
    fontfile::RegularFile file(path);
    if (!file.isOpen())
        return;
    // The descriptor now has to be closed here: on success the stream from fdopen owns it and the
    // destructor's fclose closes it, while a failed fdopen leaves it open, hence the explicit
    // close.
    const int fd = file.release();
    m_file = fdopen(fd, "rb");
    if (!m_file)
        ::close(fd);
}

File::~File()
{
    if (m_file)
        std::fclose(m_file);
}

uint64_t File::size() const
{
    struct stat st;
    if (!m_file || fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return uint64_t(st.st_size);
}

bool seekTo(std::FILE *file, uint64_t offset)
{
    // off_t is signed, so a larger offset could turn negative in the cast.
    if (!file || offset > uint64_t(INT64_MAX))
        return false;
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

bool readExactly(std::FILE *file, void *into, size_t count)
{
    if (!file)
        return false;
    return count == 0 || std::fread(into, 1, count, file) == count;
}

bool readAt(std::FILE *file, uint64_t fileSize, uint64_t offset, uint64_t count,
            std::vector<uint8_t> &out)
{
    // The offset is compared first because the unsigned subtraction would wrap if it lay past the
    // end. With a size of 100 and offset 90, a count of 10 passes and 11 is refused.
    if (count > kMaxFontDataSize || offset > fileSize || count > fileSize - offset)
        return false;
    if (!seekTo(file, offset))
        return false;
    out.resize(size_t(count));
    if (!readExactly(file, out.data(), out.size())) {
        // A short read leaves the buffer empty, not partly filled; a range refused above leaves it
        // as it was.
        out.clear();
        return false;
    }
    return true;
}

uint64_t fileSize(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return uint64_t(st.st_size);
}

bool readWholeFile(const std::string &path, std::vector<uint8_t> &out, uint64_t cap)
{
    File file(path);
    if (!file.isOpen())
        return false;
    const uint64_t size = file.size();
    // The fixed limit holds even when the caller passes a larger cap.
    if (size > cap || size > kMaxFontDataSize)
        return false;
    return readAt(file.get(), size, 0, size, out);
}

bool inflateExactly(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef *>(in);
    zs.avail_in = uInt(inSize);
    zs.next_out = out;
    zs.avail_out = uInt(outSize);
    // Z_FINISH asks for the whole stream in one call. Data that needs more than outSize bytes does
    // not reach Z_STREAM_END, and data that ends early fails the total_out comparison.
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.total_out == outSize;
    inflateEnd(&zs);
    return ok;
}

std::string lastPathComponent(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at index 0 is kept, so "/a.ttf" gives "/" and not an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lowercased(std::string s)
{
    // Taking unsigned char matters: tolower is undefined for negative values, which bytes above
    // 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string lowercaseExtension(const std::string &path)
{
    const std::string name = lastPathComponent(path);
    const auto dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension: ".otf" gives an empty string, while
    // "b.OTF" gives "otf". Searching only the last component keeps dots in directory names out.
    if (dot == std::string::npos || dot == 0)
        return {};
    return lowercased(name.substr(dot + 1));
}

bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace formatbytes
