// The page-layout plug-in on a document of 1,000 fonts: the IDML package opened as the host's
// document, scanned by the plug-in, its missing fonts counted and listed, and shown in the
// fonts dialog's tree with their library candidates; beside reading the package's font list
// alone, in the same run. The ratio is what the plug-in adds to reading the package itself.
// (The font request to the application is measured by bench_plugincore.)
#include "fontsdialog.h"
#include "host/idhost.h"
#include "idfontsuite.h"
#include "idhelpers.h"
#include "idmldocument.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Must be a multiple of 4: font i is style i % 4 of family i / 4, so 1000 fonts make 250 whole
// families.
constexpr int kFonts = 1000;
constexpr int kRounds = 15;
const char *const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

// The host has every other font; the rest are missing.
struct BenchFontMgr final : TPX::ID::IFontMgr
{
    // Keyed by PostScript name, as psName() builds it. Filled with the even indexes only, so each
    // family has its Regular and Bold while Italic and Bold Italic are missing: 500 of 1000.
    std::map<std::string, TPX::ID::HostFont> fonts;
    // The set of fonts stays the same during the run, so the state is constant and observers are
    // not kept.
    uint64_t stateValue() override { return 0; }
    void rescan() override {}
    // On a miss, font is left as the caller passed it.
    bool findFont(const std::string &name, TPX::ID::HostFont &font) override
    {
        const auto found = fonts.find(name);
        if (found == fonts.end())
            return false;
        font = found->second;
        return true;
    }
    // No groups are offered: fonts can be found here by name alone.
    int fontGroupCount() override { return 0; }
    bool fontGroup(int, std::vector<std::string> &) override { return false; }
    void attach(TPX::ID::IFontListObserver *) override {}
    void detach(TPX::ID::IFontListObserver *) override {}
};

struct BenchSession final : TPX::ID::ISession
{
    BenchFontMgr manager;
    std::string applicationName() const override { return "Adobe InDesign"; }
    TPX::ID::IFontMgr *fontManager() override { return &manager; }
    // No document is in front; the benchmark hands its own to the scan and the suite directly.
    TPX::ID::IDocument *frontDocument() override { return nullptr; }
};

// Both the package and the host's font map take their names from here, which is what makes them
// match: 6 gives "BenchFamily1-2".
std::string psName(int i) { return "BenchFamily" + std::to_string(i / 4) + "-" + std::to_string(i % 4); }

// Builds the three XML parts in memory and writes them as a deflated zip. False means that the
// file could not be opened for writing.
bool writePackage(const QString &path)
{
    std::string fonts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<idPkg:Fonts xmlns:idPkg=\"p\">\n";
    for (int family = 0; family < kFonts / 4; ++family) {
        fonts += "<FontFamily Self=\"f" + std::to_string(family) + "\" Name=\"Bench Family " + std::to_string(family) + "\">";
        for (int style = 0; style < 4; ++style)
            fonts += "<Font Self=\"x\" FontFamily=\"Bench Family " + std::to_string(family) + "\" Name=\"Bench "
                     + std::to_string(family) + " " + kStyles[style] + "\" PostScriptName=\""
                     + psName(family * 4 + style) + "\" Status=\"NotAvailable\" FontStyleName=\"" + kStyles[style]
                     + "\" FontType=\"OpenTypeCFF\"/>";
        fonts += "</FontFamily>\n";
    }
    fonts += "</idPkg:Fonts>\n";
    std::string story = "<?xml version=\"1.0\"?><idPkg:Story xmlns:idPkg=\"p\"><Story><ParagraphStyleRange>";
    // One text range per font, so every listed font is also used in the text: i = 6 applies "Bench
    // Family 1" in Bold.
    for (int i = 0; i < kFonts; ++i)
        story += "<CharacterStyleRange AppliedFont=\"Bench Family " + std::to_string(i / 4) + "\" FontStyle=\""
                 + kStyles[i % 4] + "\"><Content>Sample text " + std::to_string(i) + "</Content></CharacterStyleRange>";
    story += "</ParagraphStyleRange></Story></idPkg:Story>\n";
    // The src paths here must equal the entry names below, since they are how the package refers
    // to its parts.
    const std::string designmap = "<?xml version=\"1.0\"?><Document xmlns:idPkg=\"p\"><idPkg:Fonts "
                                  "src=\"Resources/Fonts.xml\"/><idPkg:Story src=\"Stories/Story_u1.xml\"/></Document>";
    const std::pair<const char *, const std::string *> entries[] = {
        {"designmap.xml", &designmap}, {"Resources/Fonts.xml", &fonts}, {"Stories/Story_u1.xml", &story}};
    struct archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_zip_set_compression_deflate(writer);
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const auto &[name, data] : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, la_int64_t(data->size()));
        // The header goes out before the data, so the name, type and size have to be set by now.
        archive_write_header(writer, entry);
        archive_write_data(writer, data->data(), data->size());
        archive_entry_free(entry);
    }
    // Closing writes the zip's directory, without which the package is incomplete; freeing then
    // releases the writer.
    archive_write_close(writer);
    archive_write_free(writer);
    return true;
}

// Runs the work 17 times and drops the first two as warm-up. Of the 15 sorted times it returns
// index 7, the true middle because kRounds is odd.
template<typename F> double medianMs(F work)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds + 2; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (round >= 2)
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display unless the caller chose a platform. It must come
    // before QApplication, which reads the variable when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/catalogue.idml");
    if (!writePackage(path)) {
        std::fprintf(stderr, "bench_indesign: cannot write the package\n");
        return 1;
    }
    BenchSession session;
    for (int i = 0; i < kFonts; i += 2)
        session.manager.fonts[psName(i)] = {"Bench Family " + std::to_string(i / 4), kStyles[i % 4], psName(i)};
    // The session is a local of main and is passed by pointer, so it is taken back before main
    // returns.
    Helpers::setSession(&session);

    std::size_t listed = 0;
    // The baseline of the ratio: the same package, with only its font list read.
    const double readMs = medianMs([&] {
        HostSim::IdmlFontList fonts;
        QString error;
        HostSim::readIdmlFonts(path, fonts, &error);
        listed = fonts.fonts.size();
    });

    int scanned = 0, missing = 0, rows = 0;
    // These sums take in all 17 runs, warm-up included, and so are divided by kRounds + 2 further
    // down. As means they need not add up to the median of the whole.
    double openMs = 0, scanMs = 0, treeMs = 0;
    const double fullMs = medianMs([&] {
        auto t0 = std::chrono::steady_clock::now();
        QString error;
        auto document = HostSim::IdmlDocument::open(path, &session.manager, &error);
        auto t1 = std::chrono::steady_clock::now();
        TPX::TPXFontList list = TPX::IDFontSuite::ScanDocument(document.get());
        // As the application answers for fonts its library holds: two candidates each.
        for (const TPX::TPXFontInfoPtr &record : list) {
            // The list holds pointers, so this changes the records that the counts and the dialog
            // work on. The count must agree with the two entries given.
            record->isInLibrary = true;
            record->font.count = 2;
            record->font.fontInfos = {{"1", record->font.psName + " in the library, version 1.000 from the foundry"},
                                      {"2", record->font.psName + " in the library, version 2.010 from the foundry"}};
        }
        missing = TPX::IDFontSuite::getNumMissingFonts(list, true);
        TPX::IDFontSuite::getNumFontsNotInstalled(list);
        TPX::IDFontSuite &suite = TPX::IDFontSuite::getFontSuite(false);
        // The dialog is constructed without arguments, so the shared suite has to carry the list
        // and the document before it is built.
        suite.setFontList(list);
        suite.setDocument(document.get());
        auto t2 = std::chrono::steady_clock::now();
        {
            // The inner block destroys the dialog before the suite is cleared and before t3, so
            // its teardown counts as part of the tree's time.
            TPX::FontsDialog dialog;
            // Shown and painted once, as the user first sees it.
            dialog.show();
            // Grabbing renders the window into a pixmap at once, so layout and painting are
            // measured without an event loop.
            dialog.grab();
            rows = dialog.tree()->topLevelItemCount();
        }
        // The suite outlives this round but the document does not: it was given a bare pointer,
        // which must be gone before the document is destroyed at the end of the lambda. That
        // destruction falls after t3, so it is in the whole time but in none of the parts.
        suite.setFontList({});
        suite.setDocument(nullptr);
        auto t3 = std::chrono::steady_clock::now();
        scanned = int(list.size());
        openMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        scanMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        treeMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
    });
    const double rounds = kRounds + 2;
    std::printf("bench_indesign: IDML document of %d fonts (%zu listed), median of %d rounds\n", kFonts, listed, kRounds);
    std::printf("  opened, scanned, checked and shown in the font tree: %.3f ms (%d scanned, %d missing, %d rows)\n",
                fullMs, scanned, missing, rows);
    std::printf("    mean parts: opening the document %.3f ms, scan and counts %.3f ms, tree %.3f ms\n",
                openMs / rounds, scanMs / rounds, treeMs / rounds);
    std::printf("  reading the package's font list alone: %.3f ms\n", readMs);
    // The goal is only printed; the exit status does not depend on it.
    std::printf("  ratio: %.2f (goal at most 3)\n", fullMs / readMs);
    Helpers::setSession(nullptr);
    return 0;
}
