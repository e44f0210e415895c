// The information pane: rows in the user's order, the customisation dialog carried into the
// preference, and the message for no or several faces.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

using namespace InspectTest;

namespace {

QStringList titles(const InformationPanel &panel)
{
    QStringList list;
    for (const InformationRow &row : panel.rows())
        list << row.title();
    return list;
}

TEST(InformationPane, RowsFollowTheUserOrderAndTheDialog)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(sans);
    const FontPtr face = sans->fonts().first();
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(prefs);

    InformationPane pane(prefs);
    pane.resize(280, 480);
    EXPECT_EQ(pane.messageField()->text(), "No Selection");
    pane.showInfoForItems({face});
    EXPECT_EQ(pane.header()->text(), face->fullName());
    const QStringList before = titles(*pane.panel());
    EXPECT_EQ(before.first(), "Style");
    EXPECT_EQ(before.last(), "Comment");
    EXPECT_FALSE(before.contains("Copyright")); // off by default
    EXPECT_EQ(pane.panel()->itemWithTitle("Version")->text(), face->version());

    // Copyright switched on and moved first, as the dialog's OK stores it.
    InfoRowCustomisation sheet(prefs);
    sheet.begin();
    InfoRowCustomisationDialog dialog(sheet);
    QListWidget *list = dialog.list();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == "Copyright") {
            list->item(i)->setCheckState(Qt::Checked);
            list->insertItem(0, list->takeItem(i));
        }
    }
    dialog.takeOverList();
    sheet.accept();
    pane.refreshAllInfoForCurrent();
    ASSERT_EQ(titles(*pane.panel()).first(), "Copyright");
    EXPECT_EQ(pane.panel()->itemWithTitle("Copyright")->text(), face->copyright());

    saveRenders(pane, "informationpane");

    // Several faces: their names, files and families.
    pane.showInfoForItems({face, face});
    EXPECT_EQ(pane.header()->text(), "Multiple Selection");
    EXPECT_EQ(titles(*pane.panel()), QStringList({"Fonts (2)", "Suitcases (1)", "Families (1)"}));
    pane.showInfoForItems({});
    EXPECT_TRUE(pane.panel()->isHidden());
    EXPECT_EQ(pane.messageField()->text(), "No Selection");
}

} // namespace
