// The character toolbox on real faces: coverage of the input per face and the base columns.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "inspect/widgets/charactertoolbox.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace InspectTest;

namespace {

TEST(CharacterToolbox, CoverageAndBaseColumnsOnRealFaces)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_FILE(kSymbolFace, "fonts-font-awesome");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    const FontContainerPtr serif = importFile(QString::fromStdString(kDejaVuSerif));
    const FontContainerPtr symbols = importFile(QString::fromStdString(kSymbolFace));
    ASSERT_TRUE(sans && serif && symbols);
    CharacterToolbox toolbox;
    toolbox.input()->setPlainText("Hello, Wörld");
    EXPECT_EQ(toolbox.distinctField()->text().size(), 10); // H e l o , space W ö r d
    toolbox.setFonts({sans->fonts().first(), serif->fonts().first(), symbols->fonts().first()});
    QTRY_VERIFY_WITH_TIMEOUT(!toolbox.isScanning() && toolbox.table()->rowCount() == 3, 20000);
    const CoverageScanResult &result = toolbox.result();
    EXPECT_EQ(result.numberOfUniqueCharacters, 10u);
    for (const CoverageEntry &entry : result.validFonts) {
        if (entry.name.contains("Awesome"))
            EXPECT_FALSE(entry.coversInput);
        else
            EXPECT_EQ(entry.coveredCharactersCount, 10u) << entry.name.toStdString();
    }
    // The base row of each column reads as no difference.
    int base = -1;
    for (int row = 0; row < 3; ++row)
        if (toolbox.table()->item(row, 2)->font().bold())
            base = row;
    ASSERT_GE(base, 0);
    EXPECT_TRUE(result.validFonts[size_t(base)].coversInput);
    EXPECT_EQ(toolbox.table()->item(base, 2)->text(),
              result.validFonts[size_t(base)].inkUsageTextRelativeTo(result.validFonts[size_t(base)]));
    const int other = base == 0 ? 1 : 0;
    toolbox.setAdvanceBase(other);
    EXPECT_TRUE(toolbox.table()->item(other, 3)->font().bold());

    toolbox.table()->selectRow(base);
    saveRenders(toolbox, "toolbox");
}

} // namespace
