// The information window on many selected faces, as a user opens it in the running application:
// Select All and Get Info, then faces chosen in the pop-up and tabs shown in turn. Each tab the
// user brings forward shows the face chosen last, also a tab that was not shown when the face
// changed, or was shown before for another face.
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

#include "fontfile/fontfilefunctions.h"
#include "fontfile/fontfileinfowrapper.h"
#include "inspect/charactermap.h"
#include "inspect/informationrow.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/kerningpairview.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/textpreviewview.h"
#include "library/facecharacters.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/fontlanguagecontroller.h"
#include "activation/fontcontroller.h"
#include "print/textengine.h"
#include "sets/classificationtaggingmodel.h"
#include "sets/widgets/classificationoutlines.h"
#include "additions/widgets/focusframestyle.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <map>

#include <functional>

#include <gtest/gtest.h>

namespace infowindowtabs_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");

void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// The glyph of each capital letter, as fontTools reads the file.
QHash<uint32_t, int> capitalGlyphs(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\n"
                                                       "f = TTFont(sys.argv[1]); cmap = f.getBestCmap()\n"
                                                       "for c in range(0x41, 0x5B):\n"
                                                       "    if c in cmap: print(c, f.getGlyphID(cmap[c]))\n"),
                  path});
    python.waitForFinished(60000);
    QHash<uint32_t, int> glyphs;
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        glyphs.insert(parts.value(0).toUInt(), parts.value(1).toInt());
    }
    return glyphs;
}

size_t kerningPairCount(const Font &face)
{
    const std::unique_ptr<FontFileInfoWrapper> analysis =
        FontFileFunctions::sharedFunctions().infoWrapperForFont(FaceCharacters::analysisFace(face), true);
    return analysis && analysis->kerningPairs() ? analysis->kerningPairs()->size() : 0;
}

// The pop-up's entry of the face, chosen as a user does: the list opened, the row made
// current, Return.
void choose(InfoWindow *info, const QString &psName)
{
    const FontList &fonts = info->state().fonts();
    int row = -1;
    for (int i = 0; i < fonts.size(); ++i)
        if (fonts[i]->psName() == psName)
            row = i;
    ASSERT_GE(row, 0) << psName.toStdString();
    QComboBox *popUp = info->fontPopUp();
    popUp->showPopup();
    QAbstractItemView *list = popUp->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
    EXPECT_EQ(info->currentFont()->psName(), psName);
    EXPECT_EQ(popUp->currentIndex(), row);
    EXPECT_EQ(popUp->currentText(), fonts[row]->fullName());
}

void showTab(InfoWindow *info, const QString &title)
{
    QTabBar *bar = info->tabs()->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == title)
            index = i;
    ASSERT_GE(index, 0) << title.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(info->tabs()->currentIndex(), index);
    QTest::qWait(10);
}

// What the shown tab says is the current face's, read from its controls as they are on screen.
void expectShownTabIsOf(InfoWindow *info, const FontPtr &face)
{
    ASSERT_TRUE(face);
    const std::string name = face->psName().toStdString();
    EXPECT_EQ(info->currentFont(), face) << name;
    EXPECT_EQ(info->windowTitle(), face->fullName());
    QWidget *page = info->tabs()->currentWidget();
    ASSERT_TRUE(page->isVisible());
    switch (info->tabs()->currentIndex()) {
    case 0: {
        const InformationRow *row = info->summaryPanel()->itemWithTitle(QStringLiteral("PostScript Name"));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(), face->psName());
        break;
    }
    case 1: {
        ASSERT_TRUE(info->characterGrid()->isVisible());
        ASSERT_TRUE(info->characterGrid()->face()) << name;
        EXPECT_EQ(info->characterGrid()->face()->postScriptName(), face->psName());
        QHash<uint32_t, int> shown;
        const CharacterMapModel &map = info->characterMap();
        for (int i = 0; i < map.cellCount(); ++i) {
            const CharCellData &cell = map.cellAt(i);
            if (!cell.isEmpty && cell.character >= 0x41 && cell.character < 0x5B)
                shown.insert(cell.character, cell.glyph);
        }
        EXPECT_EQ(shown, capitalGlyphs(face->path())) << name;
        break;
    }
    case 2: {
        const TextPreviewLayout &layout = info->preview()->layout();
        ASSERT_TRUE(layout.face()) << name;
        EXPECT_EQ(layout.face()->postScriptName(), face->psName());
        // Kerning can be switched for a face with pairs only.
        QCheckBox *kerning = nullptr;
        for (QCheckBox *box : page->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("Kerning"))
                kerning = box;
        ASSERT_TRUE(kerning && kerning->isVisible());
        EXPECT_EQ(kerning->isEnabled(), kerningPairCount(*face) > 0) << name;
        break;
    }
    case 3:
        ASSERT_TRUE(info->kerningView()->isVisible());
        EXPECT_EQ(info->kerningPairs().totalCount(), kerningPairCount(*face)) << name;
        break;
    }
}

// Every shown word-wrapped value of the summary as tall as a label made afresh with its
// settings asks at its width, and inside the visible part across: nothing cut off below or
// to the right. Returns the tallest one's height.
int expectSummaryValuesWrapWhole(InfoWindow *info, const std::string &where)
{
    InformationPanel *panel = info->summaryPanel();
    int tallest = 0;
    for (QLabel *label : panel->widget()->findChildren<QLabel *>()) {
        if (!label->isVisible() || !label->wordWrap())
            continue;
        QLabel fresh;
        fresh.setFont(label->font());
        fresh.setWordWrap(true);
        fresh.setTextFormat(label->textFormat());
        fresh.setAlignment(label->alignment());
        fresh.setContentsMargins(label->contentsMargins());
        fresh.setTextInteractionFlags(label->textInteractionFlags());
        fresh.setText(label->text());
        EXPECT_EQ(label->height(), fresh.heightForWidth(label->width()))
            << where << ", width " << label->width() << ": " << label->text().left(80).toStdString();
        EXPECT_LE(label->mapTo(panel->viewport(), QPoint(label->width(), 0)).x(), panel->viewport()->width())
            << where << ": " << label->text().left(80).toStdString();
        tallest = std::max(tallest, label->height());
    }
    return tallest;
}

// The summary's values and the lists beside it as the screen shows them, each beside the
// same widget drawn afresh with the window (a repaint left out shows as older pixels).
void expectOnScreenAsDrawn(InfoWindow *info, const std::string &where)
{
    QTest::qWait(50);
    const QImage screen = info->screen()->grabWindow(info->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = info->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), drawn.size()) << where;
    QList<QWidget *> parts;
    for (QLabel *label : info->summaryPanel()->widget()->findChildren<QLabel *>())
        if (label->textInteractionFlags() & Qt::TextSelectableByMouse)
            parts << label;
    for (int type = 1; type <= 3; ++type)
        parts << info->classification()->outline(type)->viewport();
    parts << info->findChild<QListWidget *>(QStringLiteral("languages"))->viewport();
    int compared = 0;
    for (QWidget *part : parts) {
        if (!part->isVisible())
            continue;
        const QRect area = QRect(part->mapTo(info, QPoint()), part->size()) & info->rect();
        if (area.isEmpty())
            continue;
        ++compared;
        const auto *label = qobject_cast<QLabel *>(part);
        EXPECT_TRUE(screen.copy(area) == drawn.copy(area))
            << where << ": " << (label ? label->text().left(60).toStdString() : part->parentWidget()->metaObject()->className());
    }
    EXPECT_GT(compared, 10) << where;
}

// The main window once its list shows the files copied, null when it never does.
MainWindowFrame *mainWindowListingTheFiles()
{
    waitForEngine();
    MainWindowFrame *frame = mainWindow();
    if (!frame || !waitUntil([&] { return rowShowing(frame->fontView(), QStringLiteral("DejaVu Sans Mono")).isValid(); }))
        return nullptr;
    return frame;
}

// Every row of the list selected, and the information window opened on them by its shortcut.
InfoWindow *openedOnEverything(MainWindowFrame *frame)
{
    QAbstractItemView *list = frame->fontView();
    activate(frame);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keySequence(frame, frame->actionNamed(QStringLiteral("fontGetInfo:"))->shortcut());
    InfoWindow *info = nullptr;
    waitUntil([&] { return (info = visibleInfoWindow()) != nullptr; });
    return info;
}

// The DejaVu files named, copied into a folder of the home: the user's own fonts.
QStringList copiedIntoHome(const QStringList &names)
{
    const QString folder = QDir::homePath() + QStringLiteral("/DejaVu");
    QDir().mkpath(folder);
    QStringList files;
    for (const QString &name : names) {
        const QString copy = folder + QLatin1Char('/') + name;
        if (QFile::copy(kDejaVu + QLatin1Char('/') + name, copy))
            files << copy;
    }
    return files;
}

// The application started on copies of the DejaVu files named, every face selected and the
// information window opened on them; the steps get the main window and that window.
void onEveryFaceOf(const QStringList &names, const std::function<void(MainWindowFrame *, InfoWindow *)> &steps)
{
    const QStringList files = copiedIntoHome(names);
    ASSERT_EQ(files.size(), names.size());
    runApplication(files, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindowListingTheFiles();
        ASSERT_TRUE(frame);
        InfoWindow *info = openedOnEverything(frame);
        ASSERT_TRUE(info);
        steps(frame, info);
    });
}

} // namespace

TEST(UserPathsInfoWindow, OnManyFacesEachTabShownShowsTheFaceChosenInThePopUp)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSansMono.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSerif-Bold.ttf")).toStdString(), "fonts-dejavu-core");
    const QStringList files = copiedIntoHome(QDir(kDejaVu).entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name));
    ASSERT_GE(files.size(), 6);

    runApplication(files, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindowListingTheFiles();
        ASSERT_TRUE(frame);
        QAbstractItemView *list = frame->fontView();
        InfoWindow *info = openedOnEverything(frame);
        ASSERT_TRUE(info);

        // Every face selected, in the window's order, each by its full name.
        const FontList fonts = info->state().fonts();
        ASSERT_EQ(fonts.size(), files.size());
        QComboBox *popUp = info->fontPopUp();
        ASSERT_EQ(popUp->count(), fonts.size());
        QSet<QString> paths;
        for (int i = 0; i < fonts.size(); ++i) {
            EXPECT_EQ(popUp->itemText(i), fonts[i]->fullName()) << i;
            paths.insert(fonts[i]->path());
        }
        EXPECT_EQ(paths.size(), files.size());
        EXPECT_EQ(popUp->currentText(), info->currentFont()->fullName());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(popUp);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Value), info->currentFont()->fullName());
        info->tabs()->setCurrentIndex(0);

        // A face chosen on one tab, then a tab shown: never built, built for another face,
        // or shown when the face changed.
        struct Step { const char *face; const char *tab; };
        const Step steps[] = {
            {"DejaVuSansMono", "Summary"},
            {nullptr, "Characters"},
            {nullptr, "Summary"},
            {"DejaVuSerif-Bold", "Characters"},
            {nullptr, "Kerning"},
            {nullptr, "Summary"},
            {"DejaVuSansMono", "Kerning"},
            {nullptr, "Detailed Preview"},
            {nullptr, "Summary"},
            {"DejaVuSans", "Detailed Preview"},
            {"DejaVuSansMono", "Characters"},
            {"DejaVuSerif-Bold", "Detailed Preview"},
            {nullptr, "Kerning"},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.face ? step.face : "-") + " then " + step.tab);
            if (step.face) {
                choose(info, QLatin1String(step.face));
                // The tab in front follows at once.
                expectShownTabIsOf(info, info->currentFont());
            }
            showTab(info, QLatin1String(step.tab));
            expectShownTabIsOf(info, info->currentFont());
            if (step.face) {
                EXPECT_EQ(info->currentFont()->psName(), QLatin1String(step.face));
            }
        }

        // The arrow keys step the faces on the summary; the next tab shown follows.
        showTab(info, QStringLiteral("Summary"));
        const int position = info->state().position();
        info->activateWindow();
        QTest::keyClick(info, position + 1 < fonts.size() ? Qt::Key_Right : Qt::Key_Left);
        const FontPtr stepped = info->currentFont();
        EXPECT_NE(info->state().position(), position);
        EXPECT_EQ(popUp->currentIndex(), info->state().position());
        showTab(info, QStringLiteral("Characters"));
        expectShownTabIsOf(info, stepped);
        info->close();
        ASSERT_TRUE(waitUntil([] { return visibleInfoWindow() == nullptr; }));

        // Then one face: the pop-up holds it alone, shown.
        const QModelIndex row = rowShowing(list, QStringLiteral("DejaVu Serif"));
        ASSERT_TRUE(row.isValid());
        activate(frame);
        list->scrollTo(row);
        const QPoint at = list->visualRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("fontGetInfo:"))->shortcut());
        ASSERT_TRUE(waitUntil([&] { return (info = visibleInfoWindow()) != nullptr; }));
        ASSERT_EQ(info->state().fonts().size(), 1);
        EXPECT_EQ(info->fontPopUp()->count(), 1);
        EXPECT_EQ(info->fontPopUp()->currentIndex(), 0);
        EXPECT_EQ(info->fontPopUp()->currentText(), info->currentFont()->fullName());
        showTab(info, QStringLiteral("Characters"));
        expectShownTabIsOf(info, info->currentFont());
        info->close();
    });
}

// The summary's long values (the languages of a face run to many lines) wrap whole at every
// width the window takes, for each face shown in turn, and again in a window opened anew.
TEST(UserPathsInfoWindow, SummaryValuesWrapWholeAcrossFacesWidthsAndReopening)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSans.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSansMono.ttf")).toStdString(), "fonts-dejavu-core");
    const QStringList files = copiedIntoHome(
        {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSansMono.ttf"), QStringLiteral("DejaVuSerif-Bold.ttf")});
    ASSERT_EQ(files.size(), 3);

    runApplication(files, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindowListingTheFiles();
        ASSERT_TRUE(frame);
        const auto open = [&] {
            InfoWindow *info = openedOnEverything(frame);
            EXPECT_TRUE(info);
            if (info)
                info->tabs()->setCurrentIndex(0);
            QTest::qWait(50);
            return info;
        };
        const char *faces[] = {"DejaVuSans", "DejaVuSansMono", "DejaVuSerif-Bold", "DejaVuSans"};

        InfoWindow *info = open();
        ASSERT_TRUE(info);
        const InformationRow *languages = info->summaryPanel()->itemWithTitle(QStringLiteral("Languages"));
        ASSERT_TRUE(languages);
        const int lineSpacing = QFontMetrics(info->summaryPanel()->valueWidget(QStringLiteral("Languages"))->font()).lineSpacing();
        // The summary keeps its width as the window grows (the room goes to the lists beside
        // it); the splitter between them sets it.
        auto *split = qobject_cast<QSplitter *>(info->summaryPanel()->parentWidget());
        ASSERT_TRUE(split);
        std::map<int, int> tallest; // by the summary's width
        const auto setSummaryWidth = [&](int width) {
            split->setSizes({width, std::max(0, split->width() - split->handleWidth() - width)});
            QTest::qWait(50);
        };
        for (const int width : {360, 700, 450, 360}) {
            setSummaryWidth(width);
            const std::string where = "summary " + std::to_string(split->sizes().value(0));
            for (const char *face : faces) {
                choose(info, QLatin1String(face));
                QTest::qWait(20);
                tallest[width] = std::max(tallest[width], expectSummaryValuesWrapWhole(info, where + ", " + face));
            }
        }
        EXPECT_GT(tallest[360], tallest[700]) << "no value took more lines in the narrow summary";
        EXPECT_GE(tallest[360], 3 * lineSpacing);
        info->resize(info->width() + 200, info->height());
        QTest::qWait(50);
        expectSummaryValuesWrapWhole(info, "wider window");
        info->close();
        ASSERT_TRUE(waitUntil([] { return visibleInfoWindow() == nullptr; }));

        // Opened again: the same texts at the window's width, then another face.
        info = open();
        ASSERT_TRUE(info);
        expectSummaryValuesWrapWhole(info, "reopened");
        choose(info, QStringLiteral("DejaVuSansMono"));
        QTest::qWait(20);
        expectSummaryValuesWrapWhole(info, "reopened, DejaVuSansMono");
        split = qobject_cast<QSplitter *>(info->summaryPanel()->parentWidget());
        ASSERT_TRUE(split);
        setSummaryWidth(520);
        expectSummaryValuesWrapWhole(info, "reopened, summary 520");
        info->close();
    });
}

TEST(UserPathsInfoWindow, ScreenShowsTheSummaryAndListsAsDrawnAcrossFacesActivationAndReopening)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSans.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSansMono.ttf")).toStdString(), "fonts-dejavu-core");
    onEveryFaceOf({QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSansMono.ttf")},
                  [&](MainWindowFrame *frame, InfoWindow *info) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
        ASSERT_EQ(info->tabs()->currentIndex(), 0);
        expectOnScreenAsDrawn(info, "opened");
        choose(info, QStringLiteral("DejaVuSansMono"));
        expectOnScreenAsDrawn(info, "DejaVuSansMono");
        choose(info, QStringLiteral("DejaVuSans"));
        expectOnScreenAsDrawn(info, "DejaVuSans again");

        // A row selected, then the window left for the main window and come back to.
        QTreeView *usages = info->classification()->outline(1);
        usages->setFocus();
        QTest::keyClick(usages, Qt::Key_Down);
        ASSERT_TRUE(usages->currentIndex().isValid());
        expectOnScreenAsDrawn(info, "a usage selected");
        activate(frame);
        expectOnScreenAsDrawn(info, "inactive");
        activate(info);
        expectOnScreenAsDrawn(info, "active again");
        // Where the palette colours a selection apart when inactive, leaving shows it so.
        const QPalette palette = QApplication::palette();
        QPalette apart = palette;
        apart.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkRed);
        apart.setColor(QPalette::Inactive, QPalette::Base, QColor(250, 250, 240));
        QApplication::setPalette(apart);
        expectOnScreenAsDrawn(info, "palette apart, active");
        activate(frame);
        expectOnScreenAsDrawn(info, "palette apart, inactive");
        activate(info);
        expectOnScreenAsDrawn(info, "palette apart, active again");
        QApplication::setPalette(palette);

        info->close();
        ASSERT_TRUE(waitUntil([] { return visibleInfoWindow() == nullptr; }));
        info = openedOnEverything(frame);
        ASSERT_TRUE(info);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
        expectOnScreenAsDrawn(info, "reopened");
        choose(info, QStringLiteral("DejaVuSansMono"));
        expectOnScreenAsDrawn(info, "reopened, DejaVuSansMono");
        info->close();
    });
}

// The window's tall scroll bars, drawn by the application's style in bands, show on screen
// exactly as the base style draws them.
TEST(UserPathsInfoWindow, ScrollBarsShowAsTheBaseStyleDrawsThem)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSans.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSansMono.ttf")).toStdString(), "fonts-dejavu-core");
    onEveryFaceOf({QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSansMono.ttf")},
                  [&](MainWindowFrame *, InfoWindow *info) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
        const auto *banded = dynamic_cast<BandedStyle *>(QApplication::style());
        ASSERT_TRUE(banded);
        QTest::qWait(50);
        const QImage screen = info->screen()->grabWindow(info->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const std::unique_ptr<QStyle> base(QStyleFactory::create(banded->baseStyle()->name()));
        ASSERT_TRUE(base);
        QList<QWidget *> parts;
        for (QScrollBar *bar : info->findChildren<QScrollBar *>())
            if (bar->isVisible() && bar->height() * info->devicePixelRatio() > BandedStyle::kBandSpans)
                parts << bar;
        ASSERT_GE(parts.size(), 2);
        for (QWidget *part : parts)
            part->setStyle(base.get());
        const QImage drawn = info->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QWidget *part : parts)
            part->setStyle(nullptr);
        ASSERT_EQ(screen.size(), drawn.size());
        for (QWidget *part : parts) {
            const QRect area = QRect(part->mapTo(info, QPoint()), part->size()) & info->rect();
            const qreal ratio = info->devicePixelRatio();
            const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
            EXPECT_TRUE(screen.copy(pixels) == drawn.copy(pixels)) << part->metaObject()->className();
        }
        info->close();
    });
}

// The arrow button that takes the focus when the window opens shows on screen as drawn afresh,
// and a Tab onto it brings its keyboard focus frame there, gone again when the focus moves on.
TEST(UserPathsInfoWindow, TheFocusedArrowButtonShowsItsFocusFrameAfterATab)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSans.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSansMono.ttf")).toStdString(), "fonts-dejavu-core");
    onEveryFaceOf({QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSansMono.ttf")},
                  [&](MainWindowFrame *, InfoWindow *info) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(info));
        // The window's first focus, which it takes on activation: an arrow button.
        auto *arrow = qobject_cast<QToolButton *>(QApplication::focusWidget());
        ASSERT_TRUE(arrow);
        EXPECT_TRUE(arrow->accessibleName().endsWith(QLatin1String(" Font")));
        const auto onScreen = [&] {
            QTest::qWait(50);
            const QImage screen = info->screen()->grabWindow(info->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return screen.copy(QRect(arrow->mapTo(info, QPoint()), arrow->size()));
        };
        const auto drawn = [&] {
            return info->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(
                QRect(arrow->mapTo(info, QPoint()), arrow->size()));
        };
        const auto tabOntoButton = [&] {
            for (int i = 0; i < 60 && QApplication::focusWidget() != arrow; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : info, Qt::Key_Tab);
            return QApplication::focusWidget() == arrow;
        };

        // Opened: focused with no frame, on screen as drawn.
        const QImage opened = onScreen();
        EXPECT_TRUE(opened == drawn());
        // The focus left by Tab and brought round again by Tabs: the frame shows.
        QTest::keyClick(arrow, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), arrow);
        const QImage unfocused = onScreen();
        EXPECT_TRUE(unfocused == drawn());
        EXPECT_TRUE(unfocused == opened);
        ASSERT_TRUE(tabOntoButton());
        const QImage framed = onScreen();
        EXPECT_TRUE(framed == drawn());
        EXPECT_FALSE(framed == unfocused);
        QTest::keyClick(arrow, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), arrow);
        EXPECT_TRUE(onScreen() == unfocused);
        info->close();
    });
}

// The classification lists, whose rows' places their style keeps, show on screen exactly as
// the application's style draws them: on faces chosen in turn, a row tagged by a click on its
// check box, and the window narrower. A language's tip, read when it is asked for, is the
// characters the language needs.
TEST(UserPathsInfoWindow, ClassificationListsShowAsTheApplicationStyleDrawsThem)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSans.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSansMono.ttf")).toStdString(), "fonts-dejavu-core");
    const QStringList files = copiedIntoHome({QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSansMono.ttf")});
    ASSERT_EQ(files.size(), 2);
    runApplication(files, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindowListingTheFiles();
        ASSERT_TRUE(frame);
        // The faces' languages found first: the list beside the summary shows them.
        FontContainerList containers;
        for (const char *name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
            containers += FontController::sharedController().containersWithMainFilename(QLatin1String(name));
        ASSERT_GE(containers.size(), 2);
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(containers.begin(), containers.end(), [](const FontContainerPtr &container) {
                return container->hasSupportedLanguageInfoAndOpentypeFeatures();
            });
        }, 30000));
        InfoWindow *info = openedOnEverything(frame);
        ASSERT_TRUE(info);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
        const auto expectAsDrawn = [&](const std::string &where) {
            QTest::qWait(50);
            const QImage screen = info->screen()->grabWindow(info->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            QList<QTreeView *> views;
            QList<QStyle *> own;
            for (int type = 1; type <= 3; ++type) {
                views << info->classification()->outline(type);
                own << views.last()->style();
                views.last()->setStyle(QApplication::style());
            }
            const QImage drawn = info->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int i = 0; i < views.size(); ++i)
                views[i]->setStyle(own[i]);
            ASSERT_EQ(screen.size(), drawn.size()) << where;
            const qreal ratio = info->devicePixelRatio();
            for (QTreeView *view : views) {
                EXPECT_NE(view->style(), QApplication::style()) << where;
                const QRect area = QRect(view->mapTo(info, QPoint()), view->size()) & info->rect();
                ASSERT_FALSE(area.isEmpty()) << where;
                const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
                EXPECT_TRUE(screen.copy(pixels) == drawn.copy(pixels)) << where;
            }
        };
        expectAsDrawn("opened");
        choose(info, QStringLiteral("DejaVuSansMono"));
        expectAsDrawn("the second face");
        choose(info, QStringLiteral("DejaVuSans"));
        expectAsDrawn("the first face again");

        QTreeView *usages = info->classification()->outline(1);
        auto *model = qobject_cast<ClassificationTaggingModel *>(usages->model());
        ASSERT_TRUE(model);
        ASSERT_GT(model->rowCount(model->index(0, 0)), 0);
        const QModelIndex entry = model->index(0, ClassificationTaggingModel::StateColumn, model->index(0, 0));
        ASSERT_EQ(entry.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QTest::mouseClick(usages->viewport(), Qt::LeftButton, {}, usages->visualRect(entry).center());
        ASSERT_TRUE(waitUntil([&] { return entry.data(Qt::CheckStateRole).toInt() == int(Qt::Checked); }));
        expectAsDrawn("a usage tagged");

        info->resize(info->minimumWidth(), info->height());
        ASSERT_TRUE(waitUntil([&] { return info->width() == info->minimumWidth(); }));
        expectAsDrawn("narrower");

        auto *languages = info->findChild<QListWidget *>(QStringLiteral("languages"));
        ASSERT_TRUE(languages);
        ASSERT_GT(languages->count(), 0);
        const FontLanguageController &controller = FontLanguageController::sharedController();
        QListWidgetItem *first = languages->item(0);
        const QString needed = controller.neededCharactersForLanguageId(controller.langaugeIdForName(first->text()));
        ASSERT_FALSE(needed.isEmpty()) << first->text().toStdString();
        const QPoint at = languages->visualItemRect(first).center();
        QTest::mouseMove(languages->viewport(), at);
        QHelpEvent help(QEvent::ToolTip, at, languages->viewport()->mapToGlobal(at));
        QApplication::sendEvent(languages->viewport(), &help);
        EXPECT_TRUE(waitUntil([&] { return QToolTip::isVisible(); }));
        EXPECT_EQ(QToolTip::text(), needed);
        info->close();
    });
}

} // namespace infowindowtabs_test
