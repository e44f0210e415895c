/*
 * Gives the plug-in tests their input files and a host to run against. Font entries are turned
 * into list items, these into descriptions and those into a packet, which a test hands over as a
 * string or has written into a PDF. The fake host answers from public members that a test fills
 * beforehand, and records reports, progress and refreshes for checking afterwards. A test can step
 * into a running wait through the refresh callback. The builders put text in unescaped, so names
 * must not contain XML markup characters.
 */
#pragma once

// Files with XMP font lists as Illustrator writes them, and a host that holds its fonts and
// document in memory.
#include "host/illustratorhost.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace IllustratorTest {

// An aggregate, filled in the order of its fields: {"Here-Regular"} sets the name alone, keeps
// face, type and composite at their defaults and, with the family empty, writes no family element.
// Reordering the fields would silently change what such initializers mean.
struct FontEntry
{
    std::string name{};
    std::string face = "Regular";
    std::string type = "Open Type";
    std::string family{};
    std::string composite = "False";
};

// A font list entry the way the application writes it; an empty value leaves its element out.
inline std::string entryXml(const FontEntry &entry)
{
    std::string xml = "<rdf:li rdf:parseType=\"Resource\">";
    // Points into the entry instead of copying; the order here is the order of the elements in the
    // file.
    const std::pair<const char *, const std::string *> fields[] = {{"fontName", &entry.name},
                                                                   {"fontFace", &entry.face},
                                                                   {"fontType", &entry.type},
                                                                   {"fontFamily", &entry.family},
                                                                   {"composite", &entry.composite}};
    for (const auto &[element, value] : fields)
        if (!value->empty())
            xml += std::string("<stFnt:") + element + ">" + *value + "</stFnt:" + element + ">";
    return xml + "</rdf:li>";
}

// The xmpTPg and stFnt prefixes are declared here, but rdf comes from the surrounding packet, so
// the result is not well-formed by itself. An empty list still gives a description with an empty
// bag.
inline std::string descriptionXml(const std::vector<FontEntry> &entries)
{
    std::string xml = "<rdf:Description rdf:about=\"\" xmlns:xmpTPg=\"http://ns.adobe.com/xap/1.0/t/pg/\""
                      " xmlns:stFnt=\"http://ns.adobe.com/xap/1.0/sType/Font#\"><xmpTPg:Fonts><rdf:Bag>";
    for (const FontEntry &entry : entries)
        xml += entryXml(entry);
    return xml + "</rdf:Bag></xmpTPg:Fonts></rdf:Description>";
}

// A whole packet with one description per list.
inline std::string packet(const std::vector<std::vector<FontEntry>> &descriptions, const std::string &padding = {})
{
    std::string xml = "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF"
                      " xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    for (const std::vector<FontEntry> &entries : descriptions)
        xml += descriptionXml(entries);
    // Makes a packet larger without adding a font: the text goes into a further description that
    // has no font list.
    if (!padding.empty())
        xml += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>"
               + padding + "</dc:format></rdf:Description>";
    return xml + "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// A minimal PDF (AI files are PDF files too) whose metadata stream holds the packet as it is.
inline void writePdf(const std::string &path, const std::string &xmp)
{
    // The position decides the object number: index 0 becomes object 1, so "2 0 R", "3 0 R" and
    // the trailer's "1 0 R" hold only in this order. Length counts the bytes of the packet,
    // without the line break before endstream.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp
            + "\nendstream",
    };
    // The comment with bytes above 127 marks the file as binary for programs that would otherwise
    // treat it as text.
    std::string out = "%PDF-1.6\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the start of its "N 0 obj" line.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The table counts the free entry 0 as well: three objects give a size of 4.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, because readers compute its position: 10 digits, a
        // space, 5 digits, a space, the n, a space and the line break.
        std::snprintf(line, sizeof(line), "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps line breaks from being translated, which would shift the offsets. The
    // temporary stream is closed at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << out;
}

// The host's fonts by PostScript name, its document and what the plug-in told it.
class FakeHost : public TPX::Illustrator::IIllustratorHost
{
public:
    std::string locale() const override { return m_locale; }
    int32_t registerFileFormat(const std::string &, const std::string &, const std::string &, uint32_t) override
    {
        return 0;
    }
    int registerNotifier(const std::string &, const std::string &type) override
    {
        // These ids are what tests pass to notify: 1 for a changed font list, 2 for any other
        // notifier.
        return type == TPX::Illustrator::kFontListChangedNotifier ? 1 : 2;
    }
    // Looks for the exact name and ignores the flag. On a miss both output arguments are left as
    // they were.
    bool findFont(const std::string &psName, bool, TPX::Illustrator::HostFontInformation &information,
                  std::string &foundName) override
    {
        const auto found = fonts.find(psName);
        if (found == fonts.end())
            return false;
        information = found->second;
        foundName = psName;
        return true;
    }
    std::vector<std::string> fontNames() override
    {
        std::vector<std::string> names;
        for (const auto &[name, information] : fonts)
            names.push_back(name);
        return names;
    }
    int32_t refreshFontList() override
    {
        // Counted before the callback, so the first refresh reports 1. The callback may change the
        // fonts or call the plug-in while its wait is still running.
        ++refreshes;
        if (onRefresh)
            onRefresh(refreshes);
        return 0;
    }
    void progress(int done, int total) override { progressed.push_back({done, total}); }
    TPX::Illustrator::Document *currentDocument() override { return &document; }
    void report(const std::string &line) override { reports.push_back(line); }
    std::vector<std::string> launchCommand() const override { return {"false"}; }
    std::vector<std::string> dialogAnswers() const override { return answers; }

    // Compares whole lines; a report that merely contains the text does not count.
    bool reported(const std::string &line) const
    {
        for (const std::string &report : reports)
            if (report == line)
                return true;
        return false;
    }

    std::string m_locale = "en_US";
    std::map<std::string, TPX::Illustrator::HostFontInformation> fonts;
    TPX::Illustrator::Document document;
    std::vector<std::string> reports;
    std::vector<std::string> answers;
    std::vector<std::pair<int, int>> progressed;
    int refreshes = 0;
    std::function<void(int)> onRefresh;
};

} // namespace IllustratorTest
