// Feeds arbitrary bytes to the page-layout simulator's reading of IDML packages, then works the
// document as the plug-in does: fonts looked up, runs listed, fonts applied over ranges. Input
// that starts like a zip is the package itself; any other input is its members' text, split at
// lines of "====" into the manifest, the font resources and the stories the seeds' manifest
// names, and packed into a stored zip here, so that mutations reach the XML rather than break
// the archive.
#include "fuzztarget.h"

#include "idmldocument.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

uint32_t crc32Of(const QByteArray &data)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ uint8_t(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray &out, uint32_t value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A zip of stored members.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &members)
{
    QByteArray zip, directory;
    for (const auto &[name, data] : members) {
        const uint32_t offset = uint32_t(zip.size()), crc = crc32Of(data), size = uint32_t(data.size());
        put32(zip, 0x04034b50);
        put16(zip, 20), put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0);
        put32(zip, crc), put32(zip, size), put32(zip, size);
        put16(zip, uint32_t(name.size())), put16(zip, 0);
        zip += name + data;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, uint32_t(name.size())), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    const uint32_t start = uint32_t(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0), put16(zip, 0), put16(zip, uint32_t(members.size())), put16(zip, uint32_t(members.size()));
    put32(zip, uint32_t(directory.size())), put32(zip, start), put16(zip, 0);
    return zip;
}

QByteArray packageOf(const QByteArray &input)
{
    if (input.startsWith("PK\x03\x04"))
        return input;
    static const char *const names[] = {"designmap.xml", "Resources/Fonts.xml", "Stories/Story_a.xml",
                                        "Stories/Story_b.xml"};
    QList<QPair<QByteArray, QByteArray>> members;
    const QList<QByteArray> parts = input.split('\n');
    QByteArray current;
    size_t index = 0;
    for (const QByteArray &line : parts) {
        if (line == "====" && index + 1 < std::size(names)) {
            members.append({names[index++], current});
            current.clear();
            continue;
        }
        current += line + '\n';
    }
    members.append({names[index], current});
    return storedZip(members);
}

// Fonts whose names begin with a capital A or B are installed.
class LetterFonts final : public TPX::ID::IFontMgr
{
public:
    uint64_t stateValue() override { return 1; }
    void rescan() override {}
    bool findFont(const std::string &name, TPX::ID::HostFont &font) override
    {
        if (name.empty() || (name[0] != 'A' && name[0] != 'B'))
            return false;
        font = {name.substr(0, name.find('-')), "Regular", name};
        return true;
    }
    int fontGroupCount() override { return 0; }
    bool fontGroup(int, std::vector<std::string> &) override { return false; }
    void attach(TPX::ID::IFontListObserver *) override {}
    void detach(TPX::ID::IFontListObserver *) override {}
};

} // namespace

TYPARIUM_FUZZ_TARGET(idmldocument)
{
    const QByteArray package = packageOf(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The reader takes a path: an anonymous file in memory serves.
    const int fd = memfd_create("idml", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, package.constData(), size_t(package.size())) != package.size()) {
        close(fd);
        return 0;
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    HostSim::IdmlFontList list;
    QString error;
    HostSim::readIdmlFonts(path, list, &error);
    LetterFonts fonts;
    const std::unique_ptr<HostSim::IdmlDocument> document = HostSim::IdmlDocument::open(path, &fonts, &error);
    close(fd);
    if (!document)
        return 0;

    document->missingFontStyles();
    document->namedFonts();
    std::vector<std::string> composites;
    std::vector<bool> valid;
    document->compositeFonts(composites, valid);
    const std::vector<TPX::ID::UsedFontEntry> available = document->availableFontStyles();
    TPX::ID::FontFamily family;
    for (uint32_t uid = 0; uid <= 3; ++uid)
        document->family(uid, family);
    // The plug-in's replacement: a host font brought into the document and applied over
    // ranges that start before, inside and beyond each story's runs.
    const uint32_t replacement = document->documentFamilyFor({"Brand", "Bold", "Brand-Bold"});
    for (int story = -1; story <= document->storyCount() && story < 8; ++story) {
        std::vector<TPX::ID::TextRun> runs;
        document->storyRuns(story, runs);
        int64_t total = 0;
        for (const TPX::ID::TextRun &run : runs)
            total += run.length;
        const int32_t middle = int32_t(std::min<int64_t>(total / 2, INT32_MAX - 1));
        document->applyFontFamily(story, 0, middle + 1, replacement);
        document->applyFontStyle(story, 0, middle + 1, "Bold");
        document->applyFontFamily(story, middle, INT32_MAX, available.empty() ? 1 : available[0].familyUID);
        document->applyFontStyle(story, middle, INT32_MAX, "Regular");
        document->applyFontFamily(story, -1, 1, replacement);
        document->applyFontStyle(story, -1, 1, "");
    }
    document->rebuildUsedFonts();
    document->describeRuns();
    return 0;
}
