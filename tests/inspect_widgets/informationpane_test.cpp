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

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

namespace informationpane_test {

using namespace InspectTest;

namespace {

// Titles in the order the panel lists its rows, so one comparison checks which rows there are and
// how they are ordered. The list is a copy and stays as it was when the pane shows something else.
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
    // The preference file lies in a temporary folder, so a run leaves nothing behind. The folder
    // is declared first and therefore destroyed last, after the pane and the preferences that
    // refer to it.
    UserDefaults prefs(dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(prefs);

    InformationPane pane(prefs);
    pane.resize(280, 480);
    // The message is already there before a first call to showInfoForItems; an empty list later
    // brings the same text back.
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
    // The order matters: begin() before the dialog is built on the sheet, then the list is edited,
    // takeOverList() carries the list into the sheet, and accept() stores the sheet in the
    // preferences.
    sheet.begin();
    InfoRowCustomisationDialog dialog(sheet);
    QListWidget *list = dialog.list();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == "Copyright") {
            // Ticked before it is moved: the check state travels with the item, whereas after the
            // move item(i) is the one that used to stand before it.
            list->item(i)->setCheckState(Qt::Checked);
            list->insertItem(0, list->takeItem(i));
        }
    }
    dialog.takeOverList();
    sheet.accept();
    // The face is not handed over again. The pane makes its rows anew for the face it already
    // shows, now from the stored order.
    pane.refreshAllInfoForCurrent();
    // Fatal on failure, because the next line dereferences the row found under this title.
    ASSERT_EQ(titles(*pane.panel()).first(), "Copyright");
    EXPECT_EQ(pane.panel()->itemWithTitle("Copyright")->text(), face->copyright());

    saveRenders(pane, "informationpane");

    // Several faces: their names, files and families.
    pane.showInfoForItems({face, face});
    EXPECT_EQ(pane.header()->text(), "Multiple Selection");
    // The same face twice counts as two fonts, but its file and its family are each counted once.
    EXPECT_EQ(titles(*pane.panel()), QStringList({"Fonts (2)", "Files (1)", "Families (1)"}));
    pane.showInfoForItems({});
    // An empty selection hides the panel itself, not just its rows, and the message takes its
    // place.
    EXPECT_TRUE(pane.panel()->isHidden());
    EXPECT_EQ(pane.messageField()->text(), "No Selection");
}

// From face to face the rows keep their controls: every value shown is the new face's, the
// controls start as new ones would, and no edit is announced on the way.
TEST(InformationPane, MovingToAnotherFaceShowsItsValuesWithoutAnEdit)
{
    SKIP_WITHOUT_FILE(kDejaVuSerif, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontPtr sans = importFile(QString::fromStdString(kDejaVuSans))->fonts().first();
    const FontPtr serif = importFile(QString::fromStdString(kDejaVuSerif))->fonts().first();
    // The two faces differ in both editable values, one with a comment and 4 stars, the other with
    // no comment and 1 star. A control that kept the last face's value would therefore show up in
    // either direction.
    sans->setComment(QStringLiteral("headings only"));
    sans->setRating(4);
    serif->setComment(QString());
    serif->setRating(1);
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(prefs);
    InformationPane pane(prefs);
    pane.resize(280, 480);
    pane.show();
    InformationPanel &panel = *pane.panel();
    // One counter serves the three edit signals, since the test wants none of them; it need not
    // tell which one came.
    int edits = 0;
    QObject::connect(&panel, &InformationPanel::commentEdited, &panel, [&edits] { ++edits; });
    QObject::connect(&panel, &InformationPanel::ratingEdited, &panel, [&edits] { ++edits; });
    QObject::connect(&panel, &InformationPanel::labelEdited, &panel, [&edits] { ++edits; });

    // Reads what the control on the screen shows, not the row behind it, so a row updated without
    // its control is caught. A missing control gives "(none)" too, because qobject_cast passes
    // null through.
    const auto shownText = [&panel](const QString &title) {
        QWidget *value = panel.valueWidget(title);
        if (auto *label = qobject_cast<QLabel *>(value))
            return label->text();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(value))
            return edit->toPlainText();
        return QStringLiteral("(none)");
    };
    // -1 stands for a missing control. It equals neither rating used here, so the comparison fails
    // instead of a null pointer being followed.
    const auto stars = [&panel] {
        auto *control = qobject_cast<RatingStarsControl *>(panel.valueWidget(QStringLiteral("Rating")));
        return control ? control->rating() : -1;
    };
    pane.showInfoForItems({sans});
    ASSERT_TRUE(panel.valueWidget("Version"));
    // Kept to compare by address after the loop: the same widget must still serve the Version row.
    QWidget *versionControl = panel.valueWidget("Version");
    EXPECT_EQ(shownText("Comment"), "headings only");
    EXPECT_EQ(stars(), 4);
    // Sans is on show already, so each step goes to the other face, and serif is reached twice:
    // once from the first showing and once after a return to sans.
    for (const FontPtr &face : {serif, sans, serif}) {
        pane.showInfoForItems({face});
        EXPECT_EQ(pane.header()->text(), face->fullName());
        EXPECT_EQ(shownText("Version"), face->version());
        // The row's text may carry blanks around it that the control does not show, so it is
        // trimmed before the comparison.
        EXPECT_EQ(shownText("Style"), panel.itemWithTitle("Style")->text().trimmed());
        EXPECT_EQ(shownText("Comment"), face->comment());
        EXPECT_EQ(stars(), int(face->rating()));
        EXPECT_TRUE(panel.valueWidget("Comment")->isEnabled());
    }
    // Three changes of face later the control is the same one, refilled and not replaced.
    EXPECT_EQ(panel.valueWidget("Version"), versionControl);
    // Four faces have been shown by now, with comment and stars filled each time. Filling them
    // from the model must not look like the user typing, or values would be announced as edits
    // merely by moving through a list.
    EXPECT_EQ(edits, 0);
    // Other rows (several faces) and back: the rows are made for what is shown.
    pane.showInfoForItems({sans, serif});
    // Two faces from two files give 2 on every line, unlike one face listed twice, which gives one
    // file and one family.
    EXPECT_EQ(titles(panel), QStringList({"Fonts (2)", "Files (2)", "Families (2)"}));
    EXPECT_EQ(shownText("Fonts (2)"), panel.itemWithTitle("Fonts (2)")->text().trimmed());
    pane.showInfoForItems({sans});
    EXPECT_EQ(shownText("Comment"), "headings only");
    // Still none after the detour: neither the rows for several faces nor the return to one face
    // announce an edit.
    EXPECT_EQ(edits, 0);
}

// One face, several, another face, several again and back: the rows of each kind keep their
// controls while the other kind is shown, and take the values of what is shown now; only the
// shown page's values are visible. A value that grows longer makes its row taller.
TEST(InformationPane, RowsOfTheOtherKindComeBackWithTheNewValues)
{
    SKIP_WITHOUT_FILE(kDejaVuSerif, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sansFile = importFile(QString::fromStdString(kDejaVuSans));
    const FontContainerPtr serifFile = importFile(QString::fromStdString(kDejaVuSerif));
    ASSERT_TRUE(sansFile && serifFile);
    const FontPtr sans = sansFile->fonts().first();
    const FontPtr serif = serifFile->fonts().first();
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(prefs);
    InformationPane pane(prefs);
    pane.resize(280, 480);
    pane.show();
    InformationPanel &panel = *pane.panel();
    // What is on the screen once the controls added are shown.
    const auto visibleTexts = [&pane, &panel] {
        QCoreApplication::processEvents();
        QStringList texts;
        for (const QLabel *label : panel.findChildren<QLabel *>())
            if (label->isVisibleTo(&pane))
                texts.append(label->text());
        return texts;
    };

    pane.showInfoForItems({sans});
    // Taken while the face's page is on show and compared after the page for several faces has
    // been up in between.
    QWidget *version = panel.valueWidget("Version");
    ASSERT_TRUE(version);
    pane.showInfoForItems({sans, serif});
    QWidget *fonts = panel.valueWidget("Fonts (2)");
    ASSERT_TRUE(fonts);
    // contains() on a string list matches whole entries. A label that merely has this text as part
    // of a longer one does not count.
    EXPECT_FALSE(visibleTexts().contains(sans->version()));

    pane.showInfoForItems({serif});
    // The same address as before: the face's controls were kept while the other page was shown,
    // and only their values changed.
    EXPECT_EQ(panel.valueWidget("Version"), version);
    EXPECT_EQ(qobject_cast<QLabel *>(version)->text(), serif->version());
    EXPECT_EQ(pane.header()->text(), serif->fullName());
    // The path is the value to look for here, since two faces from different files cannot share
    // it. The first face's path must be gone from the visible labels.
    EXPECT_TRUE(visibleTexts().contains(serif->path()));
    EXPECT_FALSE(visibleTexts().contains(sans->path()));
    EXPECT_FALSE(visibleTexts().contains("Fonts (2)"));

    // The same kinds again, and several under other titles: made for what is shown.
    pane.showInfoForItems({serif, sans});
    // The faces come in the other order, but two are two: the titles are the same, so the earlier
    // control is used again.
    EXPECT_EQ(panel.valueWidget("Fonts (2)"), fonts);
    EXPECT_TRUE(visibleTexts().contains("Fonts (2)"));
    EXPECT_FALSE(visibleTexts().contains(serif->path()));
    // The third entry is the first face of a container already in use. It raises the count to 3
    // and so changes the title, without a third font file being needed.
    pane.showInfoForItems({sans, serif, sans->container()->fonts().first()});
    // Fatal on failure, as first() must not be called on an empty list.
    ASSERT_FALSE(panel.rows().isEmpty());
    EXPECT_EQ(titles(panel).first(), "Fonts (3)");
    EXPECT_TRUE(visibleTexts().contains("Fonts (3)"));
    EXPECT_FALSE(visibleTexts().contains("Fonts (2)"));

    pane.showInfoForItems({sans});
    // Looked up again and not compared with the earlier pointer: after a third set of titles this
    // test asks only for the right values. The next test asks for the same controls.
    QWidget *shownVersion = panel.valueWidget("Version");
    ASSERT_TRUE(shownVersion);
    EXPECT_EQ(qobject_cast<QLabel *>(shownVersion)->text(), sans->version());
    EXPECT_TRUE(visibleTexts().contains(sans->path()));
    EXPECT_FALSE(visibleTexts().contains(serif->path()));
    EXPECT_FALSE(visibleTexts().contains("Fonts (3)"));

    // Lets the layout settle, so the height taken next is that of the label with the face's own
    // version text.
    QCoreApplication::processEvents();
    const int oneLine = shownVersion->height();
    // 58 characters four times over, 232 in all, with runs of 40 letters that offer no space to
    // break at. The text must make the row taller, and the long runs must not push the label wider
    // than the viewport.
    panel.setString("Version", QString(40, QLatin1Char('x')).append(QStringLiteral(" long version text")).repeated(4));
    QCoreApplication::processEvents();
    EXPECT_GT(shownVersion->height(), 2 * oneLine);
    EXPECT_LE(shownVersion->width(), panel.viewport()->width());
}

// A face, two counts of several under their own titles, and back around: each kind's page
// keeps its controls while the other two are shown, takes the values of what is shown now,
// and only the shown page is seen.
TEST(InformationPane, ThreeKindsInTurnKeepTheirControls)
{
    SKIP_WITHOUT_FILE(kDejaVuSerif, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sansFile = importFile(QString::fromStdString(kDejaVuSans));
    const FontContainerPtr serifFile = importFile(QString::fromStdString(kDejaVuSerif));
    ASSERT_TRUE(sansFile && serifFile);
    const FontPtr sans = sansFile->fonts().first();
    const FontPtr serif = serifFile->fonts().first();
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    InfoRowCustomisation::registerDefaults(prefs);
    InformationPane pane(prefs);
    pane.resize(280, 480);
    pane.show();
    InformationPanel &panel = *pane.panel();
    const auto visibleTexts = [&pane, &panel] {
        QCoreApplication::processEvents();
        QStringList texts;
        for (const QLabel *label : panel.findChildren<QLabel *>())
            if (label->isVisibleTo(&pane))
                texts.append(label->text());
        return texts;
    };
    const FontList two{sans, serif};
    const FontList three{sans, serif, sans->container()->fonts().first()};
    pane.showInfoForItems({sans});
    // A QPointer turns null when its widget is deleted. A page thrown away and built anew is
    // noticed even if the new control lands at the old address.
    QPointer<QWidget> version = panel.valueWidget("Version");
    pane.showInfoForItems(two);
    QPointer<QWidget> twoFonts = panel.valueWidget("Fonts (2)");
    pane.showInfoForItems(three);
    QPointer<QWidget> threeFonts = panel.valueWidget("Fonts (3)");
    ASSERT_TRUE(version && twoFonts && threeFonts);
    // Sans was shown first, so turn 0 brings serif and turn 1 sans again. The face's page has to
    // take over other values both times, while the pages for two and three fonts return unchanged.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        const FontPtr face = turn == 0 ? serif : sans;
        pane.showInfoForItems({face});
        EXPECT_EQ(panel.valueWidget("Version"), version.data());
        // The comparison above would also hold if both sides were null, so the kept pointer is
        // checked by itself before its text is read.
        ASSERT_TRUE(version) << "the face's page was made anew";
        EXPECT_EQ(qobject_cast<QLabel *>(version.data())->text(), face->version());
        EXPECT_TRUE(visibleTexts().contains(face->path()));
        EXPECT_FALSE(visibleTexts().contains("Fonts (3)"));
        pane.showInfoForItems(two);
        EXPECT_EQ(panel.valueWidget("Fonts (2)"), twoFonts.data());
        EXPECT_TRUE(visibleTexts().contains("Fonts (2)"));
        EXPECT_FALSE(visibleTexts().contains(face->path()));
        pane.showInfoForItems(three);
        EXPECT_EQ(panel.valueWidget("Fonts (3)"), threeFonts.data());
        EXPECT_TRUE(visibleTexts().contains("Fonts (3)"));
        EXPECT_FALSE(visibleTexts().contains("Fonts (2)"));
    }
    // Nothing selected and a face again: its page comes back with the face's values.
    pane.showInfoForItems({});
    pane.showInfoForItems({serif});
    ASSERT_TRUE(panel.valueWidget("Version"));
    EXPECT_EQ(qobject_cast<QLabel *>(panel.valueWidget("Version"))->text(), serif->version());
    EXPECT_TRUE(visibleTexts().contains(serif->path()));
    EXPECT_FALSE(visibleTexts().contains("Fonts (3)"));
}

} // namespace

namespace {

// Takes a point in the widget's coordinates and reads the device pixel under it. At ratio 2 the
// point (100, 31.5) is pixel (200, 63), the last row of a header 32 high. The point must lie
// inside the image.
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
    // Half a point above the edge is the lowest device row at ratio 2; the height itself would
    // already fall one row outside the image.
    const qreal bottom = header->height() - 0.5;
    // rgb() reduces both sides to 8 bits a channel. QColor's own comparison also looks at the
    // colour model and finer steps, and could tell a computed colour from the pixel painted with
    // it.
    EXPECT_EQ(pixelAt(image, {100, bottom}).rgb(), InfoHeader::baseLineColor(orange).rgb());
    // One point higher, which is two device rows at ratio 2, the line has ended and the band
    // begins.
    EXPECT_NE(pixelAt(image, {100, header->height() - 1.5}).rgb(), InfoHeader::baseLineColor(orange).rgb());
    // Near the top and towards the right end of the 280 wide pane: the tint covers the header's
    // height and width, not just the part behind the title.
    EXPECT_NE(pixelAt(image, {270, 1}), QColor(Qt::white));

    // The label taken off elsewhere: the header follows the notification alone.
    face->setLabelColorID(0);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("labelColorChanged"));
    EXPECT_TRUE(header->labelColor().isNull());
    image = saveRenders(*header, "informationheader-none");
    // Without a label the line is plain light grey and the rest white, so nothing of the orange
    // drawing may remain.
    EXPECT_EQ(pixelAt(image, {100, bottom}), QColor(Qt::lightGray));
    EXPECT_EQ(pixelAt(image, {270, 1}), QColor(Qt::white));
    EXPECT_EQ(header->text(), face->fullName());
}

TEST(InformationPane, HeaderMarksSeveralLabelsAndShortensTheTitle)
{
    // The header is used alone, with a made-up icon and title, so this test needs no font file and
    // no preferences.
    SmallInfoTopView header;
    header.resize(220, 32);
    header.show();
    const QString title = QStringLiteral("A rather long title of a file with several faces in it");
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    // 32 pixels at ratio 2 make an icon of 16 by 16 points; the last check counts on that size.
    icon.setDevicePixelRatio(2);
    icon.fill(Qt::darkBlue);
    header.setImage(icon, LabelColor(), title);
    // The room for the title without the several-labels mark, to measure what the mark takes away
    // from it.
    const QRectF oneOrNone = header.textRect();
    header.setLabelColor(LabelColor::mixedLabelMarker());
    EXPECT_EQ(header.textRect().width(), oneOrNone.width() - InfoHeader::kSeveralMarkWidth);
    EXPECT_EQ(header.text(), title); // cut only where it is drawn
    // The tooltip carries the full title only while it does not fit. At 2000 wide it fits and the
    // tooltip has to go.
    EXPECT_EQ(header.toolTip(), title);
    header.resize(2000, 32);
    EXPECT_TRUE(header.toolTip().isEmpty());
    // Back to the first width, as the title must be cut and the dots sit at places worked out from
    // the header's size.
    header.resize(220, 32);

    const QImage image = saveRenders(header, "informationheader-several");
    for (int label = 1; label <= 7; ++label) {
        SCOPED_TRACE(label);
        // Each dot is probed at its centre, away from smoothed edges. dotRect gets the header's
        // present size, so the image has to be taken at that same size.
        EXPECT_EQ(pixelAt(image, InfoHeader::dotRect(label, header.size()).center()).rgb(),
                  defaultColorForLabelColorID(label).color().rgb());
    }
    // The eighth label has no colour: a white dot.
    EXPECT_EQ(pixelAt(image, InfoHeader::dotRect(8, header.size()).center()), QColor(Qt::white));
    // The icon's left edge at 9 plus half its 16 points, at half of the header's height of 32. The
    // icon must still be drawn when several labels are marked.
    EXPECT_EQ(pixelAt(image, {9 + 8, 16}).rgb(), QColor(Qt::darkBlue).rgb());
}

} // namespace

} // namespace informationpane_test
