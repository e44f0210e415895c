#include "print/printrun.h"

#include "library/font.h"
#include "testenv.h"
#include "../library/modeltestutil.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace printrun_test {

namespace {

// Server faces by PostScript name: which server holds them and whether they may be downloaded.
class FakeServers : public ServerFontSeam
{
public:
    struct Entry
    {
        const SpecialSet *server;
        bool previewOnly;
    };
    QHash<QString, Entry> servers;
    QList<std::pair<const SpecialSet *, int>> downloads;

    bool isNotDownloaded(const Font &font) const override { return servers.contains(font.psName()); }
    bool canOnlyPreview(const Font &font) const override { return servers.value(font.psName()).previewOnly; }
    const SpecialSet *serverOf(const Font &font) const override { return servers.value(font.psName()).server; }
    bool canDownload() const override { return true; }
    void download(const SpecialSet *server, const QList<FontContainerPtr> &containers) override
    {
        downloads.append({server, int(containers.size())});
    }
};

const auto *const kServerA = reinterpret_cast<const SpecialSet *>(0x10);
const auto *const kServerB = reinterpret_cast<const SpecialSet *>(0x20);

FontList importedFonts(std::initializer_list<const char *> names)
{
    FontList fonts;
    for (const char *name : names) {
        const FontContainerPtr container = importFile(QString::fromStdString(TestPaths::fixture(name)));
        if (container)
            fonts += container->fonts();
    }
    return fonts;
}

} // namespace

TEST(PrintRun, ServerFacesAreGroupedByTheirServer)
{
    createdSharedLibrary();
    const FontList fonts = importedFonts({"TypariumPair.ttc", "TypariumSans-Bold.otf", "TypariumTest.dfont"});
    ASSERT_GE(fonts.size(), 4);
    FakeServers seam;
    // The pair's two faces share one container on server A; the bold face is on server B.
    seam.servers.insert(fonts[0]->psName(), {kServerA, false});
    seam.servers.insert(fonts[1]->psName(), {kServerA, false});
    seam.servers.insert(fonts[2]->psName(), {kServerB, false});
    PrintRun::Plan plan = PrintRun::plan(fonts, seam);
    EXPECT_TRUE(plan.needsQuestion());
    EXPECT_TRUE(plan.hasPrintableFace);
    ASSERT_EQ(plan.downloads.size(), 2);
    EXPECT_EQ(plan.downloads[0].server, kServerA);
    EXPECT_EQ(plan.downloads[0].containers.size(), 1);
    EXPECT_EQ(plan.downloads[1].server, kServerB);
    PrintRun::download(plan, seam);
    EXPECT_EQ(seam.downloads, (QList<std::pair<const SpecialSet *, int>>{{kServerA, 1}, {kServerB, 1}}));

    // Faces that may only be previewed are not offered, and need no question on their own.
    FakeServers previewOnly;
    previewOnly.servers.insert(fonts[2]->psName(), {kServerB, true});
    EXPECT_FALSE(PrintRun::plan(fonts, previewOnly).needsQuestion());
    // Only server faces: no printable face, so no "Continue".
    EXPECT_FALSE(PrintRun::plan(fonts.mid(0, 2), seam).hasPrintableFace);
    // Without a server client nothing is downloaded.
    ServerFontSeam none;
    PrintRun::download(plan, none);
}

TEST(PrintRun, PreparesSortedFacesOnAWorkerAndCanBeCancelled)
{
    createdSharedLibrary();
    const FontList fonts = importedFonts({"TypariumSans-Bold.otf", "TypariumPair.ttc", "TypariumTest.dfont"});
    ASSERT_GE(fonts.size(), 3);
    const FontList sorted = PrintRun::sorted(fonts);
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1]->compare(*sorted[i]), 0);

    FacePreparer preparer;
    QSignalSpy progress(&preparer, &FacePreparer::progressed);
    QSignalSpy finished(&preparer, &FacePreparer::finished);
    preparer.start(sorted);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(progress.size(), sorted.size());
    EXPECT_EQ(progress.last().at(0).toInt(), sorted.size());
    const auto faces = finished.first().at(0).value<QList<PrintFacePtr>>();
    ASSERT_EQ(faces.size(), sorted.size());
    for (int i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(faces[i]->info(QStringLiteral("psName")), sorted[i]->psName());
        EXPECT_FALSE(faces[i]->characters().empty());
    }

    // Cancelled at once: what was prepared so far (possibly nothing) still arrives.
    finished.clear();
    preparer.start(sorted);
    preparer.cancel();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_LE(finished.first().at(0).value<QList<PrintFacePtr>>().size(), sorted.size());

    // A second start replaces the first: only the second run reports, with every face.
    finished.clear();
    preparer.start(sorted);
    preparer.start(sorted);
    ASSERT_TRUE(finished.wait(10000));
    QTest::qWait(100);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).value<QList<PrintFacePtr>>().size(), sorted.size());
}

} // namespace printrun_test
