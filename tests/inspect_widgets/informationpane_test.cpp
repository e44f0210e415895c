// The information pane: rows in the user's order, the customisation dialog carried into the
// preference, and the message for no or several faces.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/smallinfotopview.h"
#include "additions/notificationcenter.h"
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
    EXPECT_EQ(titles(*pane.panel()), QStringList({"Fonts (2)", "Files (1)", "Families (1)"}));
    pane.showInfoForItems({});
    EXPECT_TRUE(pane.panel()->isHidden());
    EXPECT_EQ(pane.messageField()->text(), "No Selection");
}

} // namespace

namespace {

QColor pixelAt(const QImage &image, QPointF point)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
}

TEST(InformationPane, HeaderTintFollowsTheLabelColour)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(sans);
    const FontPtr face = sans->fonts().first();
    face->setLabelColorID(2);
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(prefs);
    InformationPane pane(prefs);
    pane.resize(280, 300);
    pane.showInfoForItems({face});
    SmallInfoTopView *header = pane.header();
    const LabelColor orange = colorForLabelColorID(2);
    EXPECT_EQ(header->labelColor(), orange);

    // Drawn sharp at ratio 2: a tinted band over a darker line along the bottom edge.
    QImage image = saveRenders(*header, "informationheader-label");
    const qreal bottom = header->height() - 0.5;
    EXPECT_EQ(pixelAt(image, {100, bottom}).rgb(), InfoHeader::baseLineColor(orange).rgb());
    EXPECT_NE(pixelAt(image, {100, header->height() - 1.5}).rgb(), InfoHeader::baseLineColor(orange).rgb());
    EXPECT_NE(pixelAt(image, {270, 1}), QColor(Qt::white));

    // The label taken off elsewhere: the header follows the notification alone.
    face->setLabelColorID(0);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("labelColorChanged"));
    EXPECT_TRUE(header->labelColor().isNull());
    image = saveRenders(*header, "informationheader-none");
    EXPECT_EQ(pixelAt(image, {100, bottom}), QColor(Qt::lightGray));
    EXPECT_EQ(pixelAt(image, {270, 1}), QColor(Qt::white));
    EXPECT_EQ(header->text(), face->fullName());
}

TEST(InformationPane, HeaderMarksSeveralLabelsAndShortensTheTitle)
{
    SmallInfoTopView header;
    header.resize(220, 32);
    header.show();
    const QString title = QStringLiteral("A rather long title of a file with several faces in it");
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.setDevicePixelRatio(2);
    icon.fill(Qt::darkBlue);
    header.setImage(icon, LabelColor(), title);
    const QRectF oneOrNone = header.textRect();
    header.setLabelColor(LabelColor::mixedLabelMarker());
    EXPECT_EQ(header.textRect().width(), oneOrNone.width() - InfoHeader::kSeveralMarkWidth);
    EXPECT_EQ(header.text(), title); // cut only where it is drawn
    EXPECT_EQ(header.toolTip(), title);
    header.resize(2000, 32);
    EXPECT_TRUE(header.toolTip().isEmpty());
    header.resize(220, 32);

    const QImage image = saveRenders(header, "informationheader-several");
    for (int label = 1; label <= 7; ++label) {
        SCOPED_TRACE(label);
        EXPECT_EQ(pixelAt(image, InfoHeader::dotRect(label, header.size()).center()).rgb(),
                  defaultColorForLabelColorID(label).color().rgb());
    }
    // The eighth label has no colour: a white dot.
    EXPECT_EQ(pixelAt(image, InfoHeader::dotRect(8, header.size()).center()), QColor(Qt::white));
    EXPECT_EQ(pixelAt(image, {9 + 8, 16}).rgb(), QColor(Qt::darkBlue).rgb());
}

} // namespace
