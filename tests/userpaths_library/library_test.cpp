// The library window as a user works in it: searching, sorting, activating from the list,
// opening fonts and sets, renaming, and the names a screen reader reads. Everything is done
// with input events on the widgets of the running application.
#include "userpaths.h"

#include "shell/applicationinstance.h"
#include "webpreview/widgets/webpreviewcontroller.h"

#include "accessiblenames.h"
#include "testenv.h"

#include "inspect/informationrow.h"

#include "additions/widgets/ratingcell.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/documentopener.h"
#include "shell/widgets/statusline.h"
#include "additions/userdefaults.h"
#include "sets/fontset.h"
#include "sets/widgets/applicationseteditorwindow.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/searchfield.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/smallinfotopview.h"
#include "maintenance/widgets/conflictsview.h"
#include "sets/widgets/smartseteditor.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSet>
#include <QStandardPaths>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace library_test {

using namespace UserPaths;

namespace {

// The information window a command opened, once it shows (2 s at most).
QWidget *shownInfoWindow()
{
    QWidget *info = nullptr;
    for (int i = 0; i < 100 && !info; ++i) {
        QTest::qWait(20);
        info = visibleWindowOfClass("InfoWindow");
    }
    return info;
}

void activateMainWindow()
{
    frame().show();
    frame().raise();
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(widget, key, modifiers);
    QTest::qWait(20);
}

// The source list's title editor, while one is open.
QLineEdit *titleEditor()
{
    for (QLineEdit *editor : sourceList()->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

QMenu *visibleMenu(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(window); menu && menu->isVisible() && menu->objectName() == name)
            return menu;
    return nullptr;
}

QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Once the menu named so has opened, clicks its item with this title; a menu without it is
// closed (the test fails, it does not hang).
void chooseFromMenuWhenOpen(const QString &menuName, const QString &title)
{
    QTimer::singleShot(50, [menuName, title] {
        QMenu *menu = visibleMenu(menuName);
        QAction *action = menu ? actionTitled(menu, title) : nullptr;
        if (!action) {
            ADD_FAILURE() << "no item " << title.toStdString() << " in " << menuName.toStdString();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
}

} // namespace

TEST(LibraryWindow, TheImportedFolderIsASetOfItsFonts)
{
    clickSource(QStringLiteral("Test Fonts"));
    EXPECT_EQ(shownTitles().size(), 4) << shownTitles().join(u',').toStdString();
}

TEST(LibraryWindow, TypingInTheSearchFieldNarrowsTheListAndFindPutsTheFocusThere)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    const int all = int(shownTitles().size());
    auto *field = find<LibrarySearchField>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    // Edit > Find, by its key.
    fontList()->setFocus();
    pressKey(fontList(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);

    struct Case {
        const char *typed;
        int rows;
    } cases[] = {
        {"sans", 1},           // one word, any case
        {"bold sans", 1},      // every word, in any order
        {"\"bold sans\"", 0},  // a phrase in quotes, as typed
        {"typarium", all},
        {"   ", all},          // spaces only: nothing filtered
        {"xyzzy", 0},
    };
    for (const Case &c : cases) {
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(shownTitles().size(), c.rows) << c.typed << ": " << shownTitles().join(u',').toStdString();
    }

    // The menu behind the magnifier: the PostScript name has the hyphen, the full name not.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("sans-bold"));
    EXPECT_EQ(shownTitles().size(), 0);
    QToolButton *magnifier = nullptr;
    for (QToolButton *button : field->findChildren<QToolButton *>())
        if (button->defaultAction() && button->defaultAction()->objectName() == QLatin1String("searchMenuButton"))
            magnifier = button;
    ASSERT_TRUE(magnifier);
    QTest::mouseClick(magnifier, Qt::LeftButton);
    QMenu *menu = visibleMenu(QStringLiteral("searchMenu"));
    ASSERT_TRUE(menu);
    QAction *postScript = actionTitled(menu, QStringLiteral("PostScript Name"));
    ASSERT_TRUE(postScript);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(postScript).center());
    QTest::qWait(20);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("PostScript Name"));
    EXPECT_EQ(shownTitles().size(), 1);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("SearchMenuSelectedTag")), 1);

    // Another source empties the field and shows all its fonts.
    clickSource(QStringLiteral("Fonts"));
    EXPECT_TRUE(field->text().isEmpty());
    clickSource(QStringLiteral("Test Fonts"));
    EXPECT_EQ(shownTitles().size(), all);
    // Back to the full name for the cases after this one.
    QTest::mouseClick(magnifier, Qt::LeftButton);
    menu = visibleMenu(QStringLiteral("searchMenu"));
    ASSERT_TRUE(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actionTitled(menu, QStringLiteral("Full Name"))).center());
}

TEST(LibraryWindow, EachKeyTypedOrErasedInTheSearchShowsTheRowsOfTheTextSoFar)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    auto *field = find<LibrarySearchField>(QStringLiteral("searchField"));
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    ASSERT_TRUE(field && model);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    const QStringList all = shownTitles();
    ASSERT_EQ(all.size(), 4) << all.join(u',').toStdString();
    // The rows whose title holds every word typed so far, in the list's order (one face each).
    const auto titlesFor = [&all](const QString &text) {
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        QStringList kept;
        for (const QString &title : all)
            if (std::all_of(words.cbegin(), words.cend(),
                            [&title](const QString &word) { return title.contains(word, Qt::CaseInsensitive); }))
                kept.append(title);
        return kept;
    };
    // One key at a time, '\b' erasing the last: each narrows or widens the rows of the one before,
    // back to every row, through no rows and through several words.
    const QString keys = QStringLiteral("sa\b\b" "tes\b\b\b" "x\b" "reg\b\b\b" "t b\bx\b\b\b\b" "mark\b\b\b\b");
    QString typed;
    QSet<qsizetype> sizesSeen;
    for (const QChar key : keys) {
        if (key == u'\b') {
            QTest::keyClick(field, Qt::Key_Backspace);
            typed.chop(1);
        } else {
            QTest::keyClicks(field, QString(key));
            typed += key;
        }
        ASSERT_EQ(field->text(), typed);
        const QStringList expected = titlesFor(typed);
        EXPECT_EQ(shownTitles(), expected) << '"' << typed.toStdString() << "\": "
                                           << shownTitles().join(u',').toStdString();
        // The counts under the list follow the rows, as the status line shows them.
        EXPECT_EQ(qsizetype(model->numberOfFonts()), expected.size()) << '"' << typed.toStdString() << '"';
        EXPECT_EQ(qsizetype(model->numberOfContainers()), expected.size()) << '"' << typed.toStdString() << '"';
        sizesSeen.insert(expected.size());
    }
    // The keys met no rows, some rows and every row.
    EXPECT_TRUE(sizesSeen.contains(0) && sizesSeen.contains(1) && sizesSeen.contains(all.size()));
    EXPECT_GE(sizesSeen.size(), 3);
}

// Counts the paints of a widget.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(LibraryWindow, EachSearchKeyDrawsTheListOnce)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    auto *field = find<LibrarySearchField>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::qWait(100);
    PaintCounter counter;
    fontList()->viewport()->installEventFilter(&counter);
    // Narrowing, widening, and back to every row: the rows are laid out before the paint
    // and keep the columns' widths, so nothing asks for a second paint.
    for (const Qt::Key key : {Qt::Key_S, Qt::Key_A, Qt::Key_Backspace, Qt::Key_Backspace}) {
        counter.paints = 0;
        QTest::keyClick(field, key);
        QTest::qWait(150);
        EXPECT_EQ(counter.paints, 1) << "after the key " << QKeySequence(key).toString().toStdString();
    }
    fontList()->viewport()->removeEventFilter(&counter);
    EXPECT_TRUE(field->text().isEmpty());
}

// The message of the analysis beside the window comes, changes and goes in the status bar
// alone: the list under it is not laid out or drawn again.
TEST(LibraryWindow, TheBackgroundMessageRedrawsOnlyTheStatusBar)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    // The start's own analysis says nothing more once it has ended.
    ASSERT_TRUE(waitUntil([] { return delegate().analysisEnded(); }, 60000));
    QTest::qWait(100);
    auto *line = find<StatusLine>(QStringLiteral("analysisStatus"));
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->isVisible());
    const QRect listArea = fontList()->geometry();
    PaintCounter list;
    PaintCounter message;
    fontList()->viewport()->installEventFilter(&list);
    line->installEventFilter(&message);
    for (const QString &text : {QStringLiteral("Analyzing Fonts for features..."),
                                QStringLiteral("Analyzing Fonts for languages, a longer message..."), QString()}) {
        list.paints = message.paints = 0;
        frame().setBackgroundStatus(text);
        QTest::qWait(150);
        EXPECT_EQ(list.paints, 0) << '"' << text.toStdString() << '"';
        EXPECT_EQ(fontList()->geometry(), listArea);
        EXPECT_EQ(frame().backgroundStatus(), text);
        EXPECT_EQ(line->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) {
            // Drawn whole, at the bar's right end.
            EXPECT_GE(message.paints, 1);
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(text));
            EXPECT_LE(line->geometry().right(), frame().statusBar()->width());
            EXPECT_EQ(line->accessibleName(), text);
        }
    }
    fontList()->viewport()->removeEventFilter(&list);
    line->removeEventFilter(&message);
}

TEST(LibraryWindow, AClickOnAColumnTitleSortsAndEachSourceKeepsItsSort)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QHeaderView *header = fontList()->header();
    const auto clickTitle = [&](const QString &identifier) {
        const int column = columnOf(fontList(), identifier);
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QTest::qWait(20);
    };
    QStringList byName = shownTitles();
    QStringList sorted = byName;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(byName, sorted);
    EXPECT_EQ(header->sortIndicatorSection(), columnOf(fontList(), QStringLiteral("main")));

    // A second click on the name reverses the list and the indicator.
    clickTitle(QStringLiteral("main"));
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(shownTitles(), sorted);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A new column sorts in its first direction: the style Bold before Regular.
    clickTitle(QStringLiteral("style"));
    EXPECT_EQ(header->sortIndicatorSection(), columnOf(fontList(), QStringLiteral("style")));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(shownTitles().first().contains(QStringLiteral("Sans"))) << shownTitles().join(u',').toStdString();
    const QStringList byStyle = shownTitles();

    // Fonts keeps its own sort; the set comes back as it was left.
    clickSource(QStringLiteral("Fonts"));
    EXPECT_EQ(header->sortIndicatorSection(), columnOf(fontList(), QStringLiteral("main")));
    clickSource(QStringLiteral("Test Fonts"));
    EXPECT_EQ(shownTitles(), byStyle);
    EXPECT_EQ(header->sortIndicatorSection(), columnOf(fontList(), QStringLiteral("style")));
    clickTitle(QStringLiteral("main"));
    EXPECT_EQ(shownTitles(), byName);
}

TEST(LibraryWindow, TheCheckBoxActivatesAsTheMenuDoesAndFollowsEveryActivation)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    const auto box = [] { return fontRow(QStringLiteral("Typarium Sans"), QStringLiteral("status")); };
    ASSERT_TRUE(box().isValid());
    const auto checked = [&] { return box().data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    const auto clickBox = [&] {
        QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), box()));
        waitForEngine();
    };
    // Another row selected: the click selects the row of the box and works on it.
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {},
                      centreOf(fontList(), fontRow(QStringLiteral("Typarium Test"))));
    const bool before = checked();
    clickBox();
    EXPECT_NE(checked(), before);
    EXPECT_EQ(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")), !before);
    EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumTest-Regular")));
    clickBox();
    EXPECT_EQ(checked(), before);
    EXPECT_EQ(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")), before);

    // Font > Activate by its key: the box follows without another click.
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), box().siblingAtColumn(columnOf(fontList(), QStringLiteral("main")))));
    pressKey(fontList(), Qt::Key_Return, Qt::ControlModifier);
    waitForEngine();
    EXPECT_TRUE(checked());
    EXPECT_TRUE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
    pressKey(fontList(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    waitForEngine();
    EXPECT_FALSE(checked());
    EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

    // The selected row stays readable: its name is drawn apart from its background.
    const QModelIndex name = box().siblingAtColumn(columnOf(fontList(), QStringLiteral("main")));
    const QRect cell = fontList()->visualRect(name);
    const QImage image = fontList()->viewport()->grab(cell).toImage();
    const QColor background = image.pixelColor(image.width() - 2, image.height() / 2);
    int contrasting = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.lightness() - background.lightness()) > 80)
                ++contrasting;
        }
    EXPECT_GT(contrasting, 20);
}

// A check box clicked while a search shows a few rows: the key that clears the search shows
// every row with the box as the activation left it, and counts the active fonts anew.
TEST(LibraryWindow, AnActivationDuringASearchShowsWhenTheSearchIsCleared)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    auto *field = find<LibrarySearchField>(QStringLiteral("searchField"));
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    ASSERT_TRUE(field && model);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    const qsizetype all = shownTitles().size();
    const auto box = [] { return fontRow(QStringLiteral("Typarium Sans"), QStringLiteral("status")); };
    const auto checked = [&] { return box().data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    ASSERT_TRUE(box().isValid());
    const bool before = checked();
    const quint64 activeBefore = model->numberOfActiveFonts() - (before ? 1 : 0);
    for (const bool activating : {!before, before}) {
        SCOPED_TRACE(activating);
        QTest::keyClicks(field, QStringLiteral("sans"));
        ASSERT_EQ(shownTitles().size(), 1) << shownTitles().join(u',').toStdString();
        QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), box()));
        waitForEngine();
        ASSERT_EQ(checked(), activating);
        field->setFocus();
        for (int key = 0; key < 4; ++key)
            QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_EQ(shownTitles().size(), all);
        EXPECT_EQ(checked(), activating);
        EXPECT_TRUE(box().flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")), activating);
        EXPECT_EQ(model->numberOfActiveFonts(), activeBefore + (activating ? 1 : 0));
    }
}

TEST(LibraryWindow, TheMiniWindowsCheckBoxesAndKeysActivate)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    pressKey(&frame(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    MiniWindow *mini = frame().miniWindow();
    ASSERT_TRUE(mini);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mini));
    mini->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mini));
    QTreeView *list = mini->outlineView();
    // Font View of the set chosen in the main window.
    QModelIndex box;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex status = list->model()->index(row, 0);
        for (int column = 0; column < list->model()->columnCount(); ++column)
            if (list->model()->index(row, column).data().toString().startsWith(QLatin1String("Typarium Sans")))
                box = status;
    }
    ASSERT_TRUE(box.isValid());
    const bool before = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, box));
    waitForEngine();
    EXPECT_NE(box.data(Qt::CheckStateRole).toInt() == Qt::Checked, before);
    EXPECT_EQ(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")), !before);
    // Ctrl+Return in the mini window activates the selected font.
    if (!before) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, box));
        waitForEngine();
    }
    ASSERT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
    pressKey(list, Qt::Key_Return, Qt::ControlModifier);
    waitForEngine();
    EXPECT_TRUE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
    pressKey(list, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    waitForEngine();
    EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

    // Set View: the box of a set works on that set, selected or not.
    QAction *setView = nullptr;
    for (QAction *action : mini->modeMenu()->actions())
        if (action->text().contains(QStringLiteral("Set View")))
            setView = action;
    ASSERT_TRUE(setView);
    setView->trigger();
    QTest::qWait(20);
    const QModelIndexList sets = list->model()->match(list->model()->index(0, 1), Qt::DisplayRole,
                                                      QStringLiteral("Test Fonts"), 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(sets.isEmpty());
    const QModelIndex setBox = sets.first().siblingAtColumn(0);
    list->scrollTo(setBox);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, setBox));
    waitForEngine();
    EXPECT_EQ(fontconfigFaces().size(), 4) << fontconfigFaces().join(u',').toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, setBox));
    waitForEngine();
    EXPECT_TRUE(fontconfigFaces().isEmpty()) << fontconfigFaces().join(u',').toStdString();
    for (QAction *action : mini->modeMenu()->actions())
        if (action->text().contains(QStringLiteral("Font View")))
            action->trigger();
    // Back to the main window.
    pressKey(mini, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QTest::qWait(50);
    if (mini->isVisible())
        frame().miniController()->changeToNormalWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame()));
}

TEST(LibraryWindow, ADoubleClickOnAFontOpensItsInformation)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    const QModelIndex name = fontRow(QStringLiteral("Typarium Test"));
    ASSERT_TRUE(name.isValid());
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), name));
    QTest::mouseDClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), name));
    QWidget *info = shownInfoWindow();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->windowTitle().contains(QStringLiteral("Typarium Test"))) << info->windowTitle().toStdString();
    info->close();
}

TEST(LibraryWindow, SetsAreRenamedInPlace)
{
    RecordingPrompt prompt;
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    // File > New Set: its title is open for editing at once.
    pressKey(sourceList(), Qt::Key_N, Qt::ControlModifier);
    QLineEdit *editor = titleEditor();
    ASSERT_TRUE(editor);
    // Its selected title is readable: the list's own selection colour is see-through.
    EXPECT_GT(editor->palette().color(QPalette::Highlight).alpha(), 200);
    EXPECT_NE(editor->palette().color(QPalette::Highlight), editor->palette().color(QPalette::HighlightedText));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Alpha"));
    pressKey(editor, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_TRUE(sourceRow(QStringLiteral("Alpha")).isValid());
    EXPECT_EQ(sources().selectedSet()->title(), QStringLiteral("Alpha"));

    // F2 renames the selected set.
    sourceList()->setFocus();
    pressKey(sourceList(), Qt::Key_F2);
    editor = titleEditor();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Beta"));
    pressKey(editor, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(sourceRow(QStringLiteral("Beta")).isValid());
    EXPECT_FALSE(sourceRow(QStringLiteral("Alpha")).isValid());

    // A slow second click on the selected set's title.
    const QModelIndex beta = sourceRow(QStringLiteral("Beta"));
    const QRect title = static_cast<ExtendedOutlineView *>(sourceList())->titleRectForIndex(beta);
    QTest::mouseClick(sourceList()->viewport(), Qt::LeftButton, {}, QPoint(title.left() + 4, title.center().y()));
    editor = titleEditor();
    ASSERT_TRUE(editor);
    pressKey(editor, Qt::Key_Escape);
    EXPECT_FALSE(titleEditor());

    // The context menu's Rename; a title that a sibling has is refused and asked again.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, centreOf(sourceList(), beta),
                                sourceList()->viewport()->mapToGlobal(centreOf(sourceList(), beta)));
    chooseFromMenuWhenOpen(QStringLiteral("sourceListMenu"), QStringLiteral("Rename"));
    QApplication::sendEvent(sourceList()->viewport(), &menuEvent);
    QTest::qWait(50);
    editor = titleEditor();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("test fonts"));
    pressKey(editor, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages.first().contains(QStringLiteral("test fonts")));
    editor = titleEditor();
    ASSERT_TRUE(editor);
    // The title it has, all selected.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Beta"));
    pressKey(editor, Qt::Key_Escape);
    EXPECT_TRUE(sourceRow(QStringLiteral("Beta")).isValid());
}

TEST(LibraryWindow, ASmartSetFromTheAddButtonShowsItsMembersAndOpensOnADoubleClick)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    auto *add = find<QToolButton>(QStringLiteral("addSourceButton"));
    ASSERT_TRUE(add);
    // The add menu has no plain set: Ctrl+N makes those.
    QTimer::singleShot(20, [] {
        if (QMenu *menu = visibleMenu(QStringLiteral("addSourceMenu"))) {
            EXPECT_FALSE(actionTitled(menu, QStringLiteral("New Set")));
        }
    });
    chooseFromMenuWhenOpen(QStringLiteral("addSourceMenu"), QStringLiteral("New Smart Set..."));
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::qWait(50);
    // The sheet deletes itself once it is done.
    QPointer<SmartSetEditor> editor = qobject_cast<SmartSetEditor *>(frame().attachedSheet());
    ASSERT_TRUE(editor);
    ASSERT_FALSE(editor->rows().isEmpty());
    CriteriaRow *rule = editor->rows().first();
    ASSERT_TRUE(rule->textField());
    // "contains", chosen from the keyboard.
    QTest::keyClicks(rule->secondBox(), QStringLiteral("con"));
    EXPECT_EQ(rule->secondBox()->currentText(), QStringLiteral("contains"));
    QTest::keyClicks(rule->textField(), QStringLiteral("Sans"));
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), QStringLiteral("Sans Faces"));
    pressKey(editor->nameField(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(!editor || !editor->isVisible());
    ASSERT_TRUE(sources().selectedSet());
    EXPECT_EQ(sources().selectedSet()->title(), QStringLiteral("Sans Faces"));
    EXPECT_EQ(shownTitles().size(), 1) << shownTitles().join(u',').toStdString();

    // A double click on it opens its editor.
    clickSource(QStringLiteral("Fonts"));
    const QModelIndex smart = sourceRow(QStringLiteral("Sans Faces"));
    QTest::mouseDClick(sourceList()->viewport(), Qt::LeftButton, {}, centreOf(sourceList(), smart));
    QTest::qWait(50);
    auto *again = qobject_cast<SmartSetEditor *>(frame().attachedSheet());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nameField()->text(), QStringLiteral("Sans Faces"));
    EXPECT_EQ(sources().selectedSet()->title(), QStringLiteral("Sans Faces"));
    again->reject();
    QTest::qWait(20);
}

TEST(LibraryWindow, TheApplicationSetEditorOpensFromTheMenuAndTheList)
{
    activateMainWindow();
    // Application Sets shown, as the source-list configuration shows it.
    sources().setShowApplicationSetsItem(true);
    sources().showActivationControlIfAllowedAndNeeded();
    sources().reloadData();
    QTest::qWait(20);
    QAction *command = frame().actionNamed(QStringLiteral("addNewApplicationSet:"));
    ASSERT_TRUE(command);
    frame().validateAll();
    ASSERT_TRUE(command->isEnabled());
    // File > New Application Set..., through the menu bar.
    command->trigger();
    QTest::qWait(20);
    auto *window = find<ApplicationSetEditorWindow>(QStringLiteral("applicationSetEditor"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->saveButton()->text(), QStringLiteral("Create"));
    // A program chosen from the file dialog makes the set storable.
    window->setFileChooser([] { return QStringList{QStringLiteral("/usr/bin/env")}; });
    window->chooserMenu()->aboutToShow();
    window->chooserMenu()->actions().first()->trigger();
    ASSERT_EQ(window->table()->topLevelItemCount(), 1);
    window->titleField()->selectAll();
    QTest::keyClicks(window->titleField(), QStringLiteral("Tools"));
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(window->isVisible());
    const QModelIndex tools = sourceRow(QStringLiteral("Tools"));
    ASSERT_TRUE(tools.isValid());

    // A double click on it opens it again, for editing.
    clickSource(QStringLiteral("Fonts"));
    QTest::mouseDClick(sourceList()->viewport(), Qt::LeftButton, {}, centreOf(sourceList(), sourceRow(QStringLiteral("Tools"))));
    QTest::qWait(20);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->titleField()->text(), QStringLiteral("Tools"));
    EXPECT_EQ(window->saveButton()->text(), QStringLiteral("Save"));
    pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    // And from its context menu.
    const QModelIndex row = sourceRow(QStringLiteral("Tools"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, centreOf(sourceList(), row),
                                sourceList()->viewport()->mapToGlobal(centreOf(sourceList(), row)));
    chooseFromMenuWhenOpen(QStringLiteral("sourceListMenu"), QStringLiteral("Edit Application Set..."));
    QApplication::sendEvent(sourceList()->viewport(), &menuEvent);
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    pressKey(window, Qt::Key_Escape);
}

// The Typarium faces fontconfig lists for the user's programs.
static QStringList listedPostScriptNames()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":"), QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(LibraryWindow, AnApplicationSetsFontsFollowItsProgram)
{
    activateMainWindow();
    sources().setShowApplicationSetsItem(true);
    sources().showActivationControlIfAllowedAndNeeded();
    sources().reloadData();
    QTest::qWait(20);
    // A program file of this test alone: no other process of the user runs it.
    const QString program = QDir::homePath() + QStringLiteral("/drawing-tool");
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
    frame().validateAll();
    frame().actionNamed(QStringLiteral("addNewApplicationSet:"))->trigger();
    QTest::qWait(20);
    auto *window = find<ApplicationSetEditorWindow>(QStringLiteral("applicationSetEditor"));
    ASSERT_TRUE(window && window->isVisible());
    window->setFileChooser([program] { return QStringList{program}; });
    window->chooserMenu()->aboutToShow();
    window->chooserMenu()->actions().first()->trigger();
    window->titleField()->selectAll();
    QTest::keyClicks(window->titleField(), QStringLiteral("Drawing Tool"));
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QTest::qWait(20);
    const auto set = std::dynamic_pointer_cast<FontSet>(sources().itemAt(sourceRow(QStringLiteral("Drawing Tool"))));
    ASSERT_TRUE(set);

    // An inactive file of the user's, in both of the set's sets.
    FontController &fonts = FontController::sharedController();
    waitForEngine();
    FontContainerPtr file;
    for (const FontContainerPtr &container : fonts.allContainers())
        if (!container->isActive() && !container->isInSystemFolder() && !container->fonts().isEmpty())
            file = container;
    ASSERT_TRUE(file) << "the library holds an inactive file";
    for (const SourceItemPtr &child : set->subSets())
        if (auto sub = std::dynamic_pointer_cast<FontSet>(child))
            sub->addContainers({file});
    const QString face = file->fonts().first()->psName();
    ASSERT_FALSE(listedPostScriptNames().contains(face));

    // The program starts: its fonts are there for every program; it ends: they are gone.
    QProcess running;
    running.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return file->isActive(); }, 10000));
    waitForEngine();
    EXPECT_TRUE(listedPostScriptNames().contains(face));
    running.kill();
    running.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !file->isActive(); }, 10000));
    waitForEngine();
    EXPECT_FALSE(listedPostScriptNames().contains(face));
    for (const SourceItemPtr &child : set->subSets())
        if (auto sub = std::dynamic_pointer_cast<FontSet>(child))
            sub->removeContainers({file});
}

TEST(LibraryWindow, ControlsColumnTitlesAndCellsHaveNamesPeopleRead)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    // Every control of the window that takes input.
    for (QWidget *widget : frame().findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                             || qobject_cast<QAbstractSpinBox *>(widget)
                             || qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QComboBox *>(widget)
                             || qobject_cast<QAbstractSlider *>(widget);
        // The parts of a spin box or combo box are read with it.
        if (!control || qobject_cast<QScrollBar *>(widget) || qobject_cast<QHeaderView *>(widget) || qobject_cast<QAbstractSpinBox *>(widget->parentWidget())
            || qobject_cast<QComboBox *>(widget->parentWidget()))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    // The column titles and the cells that draw pictures.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(fontList());
    ASSERT_TRUE(list && list->tableInterface());
    QStringList titles;
    for (int column = 0; column < list->tableInterface()->columnCount(); ++column) {
        QAccessibleInterface *title = list->child(column);
        ASSERT_TRUE(title);
        titles.append(title->text(QAccessible::Name));
    }
    EXPECT_EQ(titles, (QStringList{"Status", "Name", "Kind", "Style"}));
    // The source list's header is hidden, but a screen reader reads its title.
    QAccessibleInterface *sources = QAccessible::queryAccessibleInterface(sourceList());
    ASSERT_TRUE(sources && sources->tableInterface());
    ASSERT_TRUE(sources->child(0));
    EXPECT_EQ(sources->child(0)->text(QAccessible::Name), QStringLiteral("Sources"));
    const QModelIndex box = fontRow(QStringLiteral("Typarium Test"), QStringLiteral("status"));
    QAccessibleInterface *cell = list->tableInterface()->cellAt(box.row(), box.column());
    ASSERT_TRUE(cell);
    const QString said = cell->text(QAccessible::Name);
    EXPECT_TRUE(said == QLatin1String("Active") || said == QLatin1String("Inactive")) << said.toStdString();
}

namespace {

// The faces the list view shows as selected: a selected row with children stands for its faces.
qsizetype facesSelectedInView()
{
    const auto *model = qobject_cast<LibraryController *>(fontList()->model());
    qsizetype faces = 0;
    for (const QItemSelectionRange &range : fontList()->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex index = model->index(row, 0, range.parent());
            const FontBaseContainerPtr shown = model->rowAt(index);
            faces += shown && model->rowCount(index) > 0 ? qsizetype(shown->count()) : 1;
        }
    return faces;
}

} // namespace

// Select All, then "Group Font Families" and back: every face stays selected, in the list's
// model and in what the list shows.
TEST(LibraryWindow, GroupingKeepsEverySelectedFaceSelectedInTheList)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    QAction *group = frame().actionNamed(QStringLiteral("toggleGroupFonts:"));
    ASSERT_TRUE(model && group);
    ASSERT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));
    fontList()->setFocus();
    pressKey(fontList(), Qt::Key_A, Qt::ControlModifier);
    const qsizetype faces = model->selectedFonts().size();
    const qsizetype files = model->selectedContainers().size();
    ASSERT_GT(faces, 1);
    EXPECT_EQ(facesSelectedInView(), faces);
    const MenuState before = frame().currentState(true);
    for (const char *step : {"grouped", "ungrouped"}) {
        SCOPED_TRACE(step);
        group->trigger();
        QTest::qWait(20);
        EXPECT_EQ(model->selectedFonts().size(), faces);
        EXPECT_EQ(facesSelectedInView(), faces);
        // The commands act on the same files and offer what they did.
        EXPECT_EQ(model->selectedContainers().size(), files);
        const MenuState state = frame().currentState(true);
        EXPECT_TRUE(state.someFontsAreSelected);
        EXPECT_EQ(state.canActivateFonts, before.canActivateFonts);
        EXPECT_EQ(state.canDeactivateFonts, before.canDeactivateFonts);
    }

    // Every file active, then one inactive, then the files as they were, the whole list
    // selected and grouped or ungrouped after each change: the menus, read before any list of
    // files is made, answer as the walk of the selected files does, never as before the change.
    ActivationObjectList wereInactive;
    FontContainerPtr one;
    for (const FontContainerPtr &container : model->selectedContainers()) {
        if (!container->isActive())
            wereInactive.append(ActivationObject(container));
        if (!container->isInSystemFolder())
            one = container;
    }
    ASSERT_TRUE(one);
    FontController &fonts = FontController::sharedController();
    const auto regroupedMenusAsTheWalk = [&](bool canActivate) {
        waitForEngine();
        QTest::qWait(20);
        if (!model->selectionIsTheWholeList())
            pressKey(fontList(), Qt::Key_A, Qt::ControlModifier);
        // Read as the command leaves them, before anything that follows it asks for the files.
        group->trigger();
        const MenuState state = frame().currentState(true);
        const bool activateEnabled = frame().actionNamed(QStringLiteral("activateSelection:"))->isEnabled();
        const bool deactivateEnabled = frame().actionNamed(QStringLiteral("deactivateSelection:"))->isEnabled();
        QTest::qWait(20);
        bool someActive = false, someInactive = false;
        for (const FontContainerPtr &container : model->selectedContainers())
            if (!container->isActive())
                someInactive = true;
            else if (!container->isInSystemFolder())
                someActive = true;
        EXPECT_EQ(model->selectedFonts().size(), faces);
        EXPECT_EQ(someInactive, canActivate);
        EXPECT_EQ(state.canActivateFonts, someInactive);
        EXPECT_EQ(state.canDeactivateFonts, someActive);
        EXPECT_EQ(activateEnabled, someInactive);
        EXPECT_EQ(deactivateEnabled, someActive);
        EXPECT_TRUE(state.someFontsAreSelected);
    };
    fontList()->setFocus();
    pressKey(fontList(), Qt::Key_A, Qt::ControlModifier);
    // Read once as the list is: the answer the changes below must not leave standing.
    EXPECT_EQ(frame().currentState(true).canActivateFonts, before.canActivateFonts);
    if (!wereInactive.isEmpty()) {
        EXPECT_TRUE(fonts.activateContainers(wereInactive, true));
    }
    regroupedMenusAsTheWalk(false);
    fonts.deactivateContainers({ActivationObject(one)}, true);
    regroupedMenusAsTheWalk(true);
    EXPECT_TRUE(fonts.activateContainers({ActivationObject(one)}, true));
    regroupedMenusAsTheWalk(false);
    if (!wereInactive.isEmpty())
        fonts.deactivateContainers(wereInactive, true);
    regroupedMenusAsTheWalk(!wereInactive.isEmpty());
    EXPECT_EQ(frame().currentState(true).canActivateFonts, before.canActivateFonts);
    // An even number of toggles since the loop: ungrouped again.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));
    fontList()->clearSelection();
}

// Families grouped, ungrouped, then a file imported or removed, then grouped again: the
// family rows show the library as it is now, not as it was at the first grouping.
TEST(LibraryWindow, RegroupedFamiliesShowFilesImportedAndRemovedMeanwhile)
{
    activateMainWindow();
    clickSource(QStringLiteral("Fonts"));
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    QAction *group = frame().actionNamed(QStringLiteral("toggleGroupFonts:"));
    ASSERT_TRUE(model && group);
    ASSERT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));
    const QString family = QStringLiteral("Typarium Wide");
    const auto showsFamily = [&] {
        return std::any_of(model->rows().cbegin(), model->rows().cend(), [&](const FontBaseContainerPtr &row) {
            return row->type() == FontObjectTypeGroupingRow && row->title().startsWith(family);
        });
    };
    const auto regroup = [&] {
        group->trigger(); // grouped
        QTest::qWait(20);
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));
    };
    const auto ungroup = [&] {
        group->trigger();
        QTest::qWait(20);
    };
    regroup();
    ASSERT_FALSE(showsFamily());
    const qsizetype rows = model->rows().size();
    ungroup();

    // Imported while the families are not grouped.
    const QString incoming = QDir::homePath() + QStringLiteral("/Incoming");
    QDir().mkpath(incoming);
    const QString file = incoming + QStringLiteral("/TypariumWide-Bold.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumWide-Bold.ttf")), file));
    delegate().documentOpener()->openFiles({file});
    // The import shows what it brought in; the library is chosen again.
    ASSERT_TRUE(waitUntil([&] {
        waitForEngine();
        clickSource(QStringLiteral("Fonts"));
        return fontRow(family).isValid();
    }, 20000));
    regroup();
    EXPECT_TRUE(showsFamily());
    EXPECT_EQ(model->rows().size(), rows + 1);
    ungroup();

    // Removed from the library while they are not grouped.
    RecordingPrompt prompt;
    fontList()->setFocus();
    fontList()->scrollTo(fontRow(family));
    QTest::qWait(20);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fontRow(family)));
    ASSERT_EQ(model->selectedContainers().size(), 1);
    frame().validateAll();
    frame().actionNamed(QStringLiteral("removeFromTPX:"))->trigger();
    ASSERT_TRUE(waitUntil([] { return !fontRow(QStringLiteral("Typarium Wide")).isValid(); }, 20000));
    waitForEngine();
    regroup();
    EXPECT_FALSE(showsFamily());
    EXPECT_EQ(model->rows().size(), rows);
    ungroup();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));
}

namespace {

// The test set's fonts in the list with the information pane shown; `wasShown` says whether
// the test must hide it again.
// What the window showed once the first paint of the pane after an input was flushed: the
// window as the screen got it, and the pane's labels with their texts and places then.
class PaneFirstFrame : public QObject
{
public:
    explicit PaneFirstFrame(QWidget *pane) : m_pane(pane) { qApp->installEventFilter(this); }
    ~PaneFirstFrame() override { qApp->removeEventFilter(this); }
    bool taken() const { return !image.isNull(); }
    QImage image;
    QStringList labels;

    // The pane's visible labels, by text and place in the window.
    static QStringList labelsOf(QWidget *pane)
    {
        QStringList shown;
        for (QLabel *label : pane->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            const QPoint at = label->mapTo(pane->window(), QPoint());
            shown.append(QStringLiteral("%1 at %2,%3 %4x%5")
                             .arg(label->text().left(40))
                             .arg(at.x())
                             .arg(at.y())
                             .arg(label->width())
                             .arg(label->height()));
        }
        return shown;
    }
    static QImage screenOf(QWidget *window) { return window->screen()->grabWindow(window->winId()).toImage(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (taken())
            return false;
        if (event->type() == QEvent::Paint) {
            if (watched == m_pane || (watched->isWidgetType() && m_pane->isAncestorOf(static_cast<QWidget *>(watched))))
                m_painted = true;
            return false;
        }
        // The paints of one update are flushed together before the next event is taken.
        if (m_painted) {
            image = screenOf(m_pane->window());
            labels = labelsOf(m_pane);
        }
        return false;
    }

private:
    QWidget *m_pane;
    bool m_painted = false;
};

LibraryController *testFontsWithThePane(QToolButton *&infoButton, bool &wasShown)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    if (!model || !infoButton)
        return nullptr;
    wasShown = infoButton->isChecked();
    if (!wasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    return model;
}

} // namespace

// Each arrow key moves the information pane to the face of the row it selects.
TEST(LibraryWindow, ThePaneFollowsTheRowTheArrowKeysSelect)
{
    QToolButton *infoButton = nullptr;
    bool paneWasShown = false;
    LibraryController *model = testFontsWithThePane(infoButton, paneWasShown);
    ASSERT_TRUE(model);
    ASSERT_GE(model->rowCount(), 4);
    InformationPane *pane = frame().informationPane();
    fontList()->setFocus();
    // The second row's file active and the others not, so that the commands change between rows.
    const auto selectRow = [&](int row) {
        QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), model->index(row, columnOf(fontList(), QStringLiteral("main")))));
        QTest::qWait(400); // no double click with the next click or key
    };
    const int status = columnOf(fontList(), QStringLiteral("status"));
    const auto setActive = [&](int row, bool active) {
        if (model->rows().value(row)->firstFont()->isActive() == active)
            return;
        QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), model->index(row, status)));
        waitForEngine();
        QTest::qWait(400);
    };
    QList<bool> wereActive;
    for (int row = 0; row < 4; ++row) {
        wereActive.append(model->rows().value(row)->firstFont()->isActive());
        setActive(row, row == 1);
    }
    // The menus show what validating them afresh gives, after every key.
    const auto expectMenusAsValidatedAfresh = [&](int row) {
        const MenuState state = frame().currentState(false);
        for (QAction *action : frame().findChildren<QAction *>()) {
            const int tag = action->property("tag").toInt();
            if (tag <= 0 || action->objectName().isEmpty() || frame().actionNamed(action->objectName()) != action)
                continue;
            const bool enabled = validateMenuItem(tag, state).enabled && frame().hasHandler(action->objectName());
            EXPECT_EQ(action->isEnabled(), enabled) << action->objectName().toStdString() << " at row " << row;
        }
    };
    ASSERT_NE(model->rows().value(0)->firstFont()->isActive(), model->rows().value(1)->firstFont()->isActive());
    activateMainWindow();
    fontList()->setFocus();
    selectRow(0);
    ASSERT_EQ(QApplication::focusWidget(), fontList());
    expectMenusAsValidatedAfresh(0);
    struct Step {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0},
                 {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}};
    for (const Step &step : steps) {
        QTest::keyClick(fontList(), step.key);
        QCoreApplication::processEvents();
        const FontBaseContainerPtr row = model->rows().value(step.row);
        ASSERT_TRUE(row && row->firstFont());
        ASSERT_EQ(fontList()->currentIndex().row(), step.row);
        // The pane shows the face of the selected row, not the one the key left.
        ASSERT_TRUE(pane->currentItem());
        EXPECT_EQ(pane->currentItem().get(), row->firstFont().get()) << "row " << step.row;
        EXPECT_EQ(pane->header()->text(), row->firstFont()->fullName()) << "row " << step.row;
        // Its controls show the face's values: its file among them.
        QStringList values;
        for (const QLabel *label : pane->panel()->findChildren<QLabel *>())
            if (label->isVisibleTo(pane))
                values.append(label->text());
        EXPECT_TRUE(values.contains(row->firstFont()->path()))
            << "row " << step.row << ": " << values.join(u'|').toStdString();
        expectMenusAsValidatedAfresh(step.row);
    }
    for (int row = 0; row < 4; ++row)
        setActive(row, wereActive[row]);
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
}

// Select All leaves the faces where the list keeps them: the information pane counts every
// selected face, the menus offer what the selection allows, and a click on one row after it
// leaves the information command that row alone.
TEST(LibraryWindow, AfterSelectAllThePaneAndCommandsSeeExactlyTheSelection)
{
    QToolButton *infoButton = nullptr;
    bool paneWasShown = false;
    LibraryController *model = testFontsWithThePane(infoButton, paneWasShown);
    ASSERT_TRUE(model);
    QTest::qWait(20);
    qsizetype faces = 0;
    QSet<QString> families;
    for (const FontBaseContainerPtr &row : model->rows())
        for (const FontPtr &face : row->fonts()) {
            ++faces;
            if (!face->family().isEmpty())
                families.insert(face->family());
        }
    ASSERT_GT(faces, 1);
    const auto paneTitles = [] {
        QStringList titles;
        for (const InformationRow &row : frame().informationPane()->panel()->rows())
            titles.append(row.title());
        return titles;
    };
    // One face shown first: its rows' controls are there to come back after the selections.
    const QModelIndex other = model->index(0, 0);
    fontList()->scrollTo(other);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), other));
    QTest::qWait(400);
    for (const bool byShiftClick : {false, true}) {
        SCOPED_TRACE(byShiftClick ? "shift-click" : "Ctrl+A");
        fontList()->setFocus();
        if (byShiftClick) {
            const QModelIndex first = model->index(0, 0), last = model->index(model->rowCount() - 1, 0);
            QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), first));
            QTest::qWait(400);
            fontList()->scrollTo(last);
            QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(fontList(), last));
        } else {
            pressKey(fontList(), Qt::Key_A, Qt::ControlModifier);
        }
        QTest::qWait(20);
        const QStringList titles = paneTitles();
        EXPECT_TRUE(titles.contains(QStringLiteral("Fonts (%1)").arg(faces))) << titles.join(u'|').toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Families (%1)").arg(families.size())))
            << titles.join(u'|').toStdString();
        // The menus' answers, read from the rows before any list of faces is made, are those
        // of the gathered files.
        const MenuState state = frame().currentState(true);
        EXPECT_EQ(model->selectedFonts().size(), faces);
        bool someActive = false, someInactive = false;
        for (const FontContainerPtr &file : model->selectedContainers())
            if (!file->isActive())
                someInactive = true;
            else if (!file->isInSystemFolder())
                someActive = true;
        EXPECT_TRUE(state.someFontsAreSelected);
        EXPECT_TRUE(state.fontListHasSelectedContainers);
        EXPECT_TRUE(state.someNonServerFontsAreSelected);
        EXPECT_TRUE(state.somePrintableFontsAreSelected);
        EXPECT_EQ(state.canActivateFonts, someInactive);
        EXPECT_EQ(state.canDeactivateFonts, someActive);
    }
    // A click and Ctrl-clicks on two rows more: the pane and the commands see those rows' faces
    // alone, and the menus answer for their files.
    {
        ASSERT_GE(model->rowCount(), 4);
        const std::vector<int> picked{0, 2, model->rowCount() - 1};
        QTest::qWait(400);
        for (size_t i = 0; i < picked.size(); ++i) {
            // The name, not the check box that activates.
            const QModelIndex row = model->index(picked[i], columnOf(fontList(), QStringLiteral("main")));
            fontList()->scrollTo(row);
            QTest::mouseClick(fontList()->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::KeyboardModifiers() : Qt::KeyboardModifiers(Qt::ControlModifier),
                              centreOf(fontList(), row));
            QTest::qWait(400);
            if (i == 0) {
                // The rows the click left unselected are drawn so on the screen too, not only
                // when the list is drawn afresh.
                const QImage screen = PaneFirstFrame::screenOf(&frame());
                QWidget *viewport = fontList()->viewport();
                const qreal ratio = screen.devicePixelRatio();
                const QRect area(viewport->mapTo(&frame(), QPoint()) * ratio, viewport->size() * ratio);
                const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
                EXPECT_TRUE(screen.copy(area).convertToFormat(QImage::Format_RGB32) == fresh)
                    << "rows selected before the click are still drawn selected";
            }
        }
        QSet<const Font *> expected;
        QSet<const FontContainer *> expectedFiles;
        bool someActive = false, someInactive = false;
        for (const int row : picked)
            for (const FontPtr &face : model->rows().at(row)->fonts()) {
                expected.insert(face.get());
                const FontContainerPtr file = face->container();
                ASSERT_TRUE(file);
                expectedFiles.insert(file.get());
                if (!file->isActive())
                    someInactive = true;
                else if (!file->isInSystemFolder())
                    someActive = true;
            }
        ASSERT_GE(expected.size(), 3);
        // Read before the faces are gathered, as the menus read them after the clicks.
        const MenuState state = frame().currentState(true);
        QSet<const Font *> selected;
        for (const FontPtr &face : model->selectedFonts())
            selected.insert(face.get());
        EXPECT_EQ(model->selectedFonts().size(), expected.size());
        EXPECT_TRUE(selected == expected);
        QSet<const FontContainer *> files;
        for (const FontContainerPtr &file : model->selectedContainers())
            files.insert(file.get());
        EXPECT_TRUE(files == expectedFiles);
        EXPECT_TRUE(paneTitles().contains(QStringLiteral("Fonts (%1)").arg(expected.size())))
            << paneTitles().join(u'|').toStdString();
        EXPECT_TRUE(state.someFontsAreSelected);
        EXPECT_EQ(state.canActivateFonts, someInactive);
        EXPECT_EQ(state.canDeactivateFonts, someActive);
    }
    // One row clicked: the information command opens on its face alone.
    const QModelIndex name = fontRow(QStringLiteral("Typarium Test"));
    ASSERT_TRUE(name.isValid());
    QTest::qWait(400);
    fontList()->scrollTo(name);
    // A pane shorter than one face's rows, taller than the counts' rows: the face's rows need
    // the scroll bar that the counts did not.
    auto *paneSplit = find<QSplitter>(QStringLiteral("SourcesSplitView"));
    ASSERT_TRUE(paneSplit);
    const QList<int> paneSplitSizes = paneSplit->sizes();
    const int paneHeight = 230;
    paneSplit->setSizes({std::max(0, paneSplit->height() - paneSplit->handleWidth() - paneHeight), paneHeight});
    QTest::qWait(50);
    auto firstFrame = std::make_unique<PaneFirstFrame>(frame().informationPane());
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), name));
    QTest::qWait(20);
    ASSERT_EQ(model->selectedFonts().size(), 1);
    // The pane is laid out before it is drawn: its first frame after the click already shows
    // the face's values where they stay, every label tall enough for its lines, and nothing
    // of it changes on the screen afterwards.
    {
        QTest::qWait(300);
        ASSERT_TRUE(firstFrame->taken()) << "the pane was not drawn after the click";
        InformationPane *pane = frame().informationPane();
        const auto settled = PaneFirstFrame::labelsOf(pane);
        EXPECT_EQ(firstFrame->labels.join(u'|').toStdString(), settled.join(u'|').toStdString());
        EXPECT_TRUE(firstFrame->labels.join(u'|').contains(QStringLiteral("Typarium Test at")))
            << firstFrame->labels.join(u'|').toStdString();
        for (QLabel *label : pane->panel()->widget()->findChildren<QLabel *>()) {
            if (!label->isVisible() || !label->wordWrap())
                continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            EXPECT_LE(label->mapTo(pane->panel()->viewport(), QPoint(label->width(), 0)).x(),
                      pane->panel()->viewport()->width())
                << label->text().toStdString();
        }
        const QImage now = PaneFirstFrame::screenOf(&frame());
        ASSERT_EQ(now.size(), firstFrame->image.size());
        const qreal ratio = now.devicePixelRatio();
        const QRect area(pane->mapTo(&frame(), QPoint()) * ratio, pane->size() * ratio);
        EXPECT_TRUE(now.copy(area) == firstFrame->image.copy(area)) << "the pane was drawn again after its first frame";
        firstFrame.reset();
        paneSplit->setSizes(paneSplitSizes);
    }
    EXPECT_TRUE(model->selectedFonts().constFirst()->fullName().startsWith(QStringLiteral("Typarium Test")));
    EXPECT_FALSE(paneTitles().contains(QStringLiteral("Fonts (%1)").arg(faces)));
    // The pane's controls show the clicked face's rows, not those of the face shown before.
    const InformationPanel *panel = frame().informationPane()->panel();
    bool namesTheFace = false;
    for (const InformationRow &row : panel->rows()) {
        QWidget *value = panel->valueWidget(row.title());
        ASSERT_TRUE(value) << row.title().toStdString();
        EXPECT_TRUE(value->isVisible()) << row.title().toStdString();
        if (row.kind() != InformationRow::Kind::Text)
            continue;
        const auto *label = qobject_cast<QLabel *>(value);
        ASSERT_TRUE(label) << row.title().toStdString();
        EXPECT_EQ(label->text(), row.text().trimmed()) << row.title().toStdString();
        namesTheFace = namesTheFace || label->text().contains(QStringLiteral("Typarium Test"));
    }
    EXPECT_TRUE(namesTheFace) << panel->copyText().toStdString();
    // The counts' rows wait hidden for the next selection of several: none of them is seen.
    for (const QLabel *label : panel->findChildren<QLabel *>())
        if (label->isVisible()) {
            EXPECT_FALSE(label->text().startsWith(QStringLiteral("Fonts ("))) << label->text().toStdString();
        }
    // The menus answer for the clicked row's file alone.
    const FontContainerPtr clicked = model->selectedFonts().constFirst()->container();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(model->selectedContainers() == FontContainerList{clicked});
    const MenuState one = frame().currentState(true);
    EXPECT_TRUE(one.someFontsAreSelected);
    EXPECT_TRUE(one.fontListHasSelectedContainers);
    EXPECT_EQ(one.canActivateFonts, !clicked->isActive());
    EXPECT_EQ(one.canDeactivateFonts, clicked->isActive() && !clicked->isInSystemFolder());
    frame().actionNamed(QStringLiteral("fontGetInfo:"))->trigger();
    QWidget *info = shownInfoWindow();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->windowTitle().contains(QStringLiteral("Typarium Test"))) << info->windowTitle().toStdString();
    info->close();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    fontList()->clearSelection();
}

namespace {

using AccessibleNames::collectUnnamed;

// Runs a menu command and walks the top-level windows it opens (a modal one from inside its
// own loop), then closes them; a file chooser it opens on its way is Qt's and only closed.
// False when no window came.
bool walkWindowOpenedBy(QAction *command, QStringList *unnamed, int *met)
{
    QSet<QWidget *> before;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            before.insert(window);
    const auto opened = [&before] {
        QList<QWidget *> found;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window) && !qobject_cast<QMenu *>(window)
                && !window->inherits("QTipLabel"))
                found.append(window);
        return found;
    };
    int walked = 0;
    QList<QWidget *> seen;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *window : opened()) {
            // Walked on the tick after it came, once it has laid itself out.
            if (!seen.contains(window)) {
                seen.append(window);
                continue;
            }
            if (!qobject_cast<QFileDialog *>(window)) {
                collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed, met);
                ++walked;
            }
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
            window->close();
        }
    });
    poll.start();
    command->trigger();
    for (int i = 0; i < 100 && (walked == 0 || !opened().isEmpty()); ++i)
        QTest::qWait(20);
    return walked > 0;
}

} // namespace

// Every control of the main window and of its menus, as a screen reader walks them, has a
// name a person reads: no empty one, no bare number, no leading spaces.
TEST(LibraryWindow, EveryControlAScreenReaderMeetsHasAName)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QStringList unnamed;
    int met = 0;
    collectUnnamed(QAccessible::queryAccessibleInterface(&frame()), &unnamed, &met);
    // The toolbar's buttons, the search field's menu, the list's column titles, the preview's
    // controls at least.
    EXPECT_GT(met, 15);
    // The slideshow's window too.
    const QModelIndex name = fontRow(QStringLiteral("Typarium Test"), QStringLiteral("main"));
    ASSERT_TRUE(name.isValid());
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), name));
    fontList()->setFocus();
    frame().validateAll();
    QAction *slideshow = frame().actionNamed(QStringLiteral("showSlideShow:"));
    ASSERT_TRUE(slideshow && slideshow->isEnabled());
    slideshow->trigger();
    QWidget *shown = nullptr;
    for (int i = 0; i < 100 && !shown; ++i) {
        QTest::qWait(20);
        shown = visibleWindowOfClass("SlideshowWindow");
    }
    ASSERT_TRUE(shown);
    int inSlideshow = 0;
    collectUnnamed(QAccessible::queryAccessibleInterface(shown), &unnamed, &inSlideshow);
    EXPECT_GT(inSlideshow, 3);
    shown->close();
    QTest::qWait(20);
    // Every other window a menu command opens for the font selected.
    int inWindows = 0;
    for (const char *name : {"configureSourceList:", "showPreferences:", "showAboutPanel:", "submitBugOrFeedback:", "showKeyboardViewer:",
                             "examineDocuments:", "informationCustomize:", "showLicense:",
                             "fontGetInfo:", "print:", "addNewSmartGroup:", "saveBackup:",
                             "managePlugins:", "checkCharacterCoverageAndInkUsage:"}) {
        SCOPED_TRACE(name);
        activateMainWindow();
        fontList()->setFocus();
        QAction *command = frame().actionNamed(QString::fromLatin1(name));
        ASSERT_TRUE(command);
        // The commands follow the window in front, once it is back.
        for (int i = 0; i < 50 && !command->isEnabled(); ++i) {
            QTest::qWait(20);
            frame().validateAll();
        }
        ASSERT_TRUE(command->isEnabled());
        EXPECT_TRUE(walkWindowOpenedBy(command, &unnamed, &inWindows));
        QTest::qWait(20);
    }
    EXPECT_GT(inWindows, 40);
    for (QMenu *menu : frame().findChildren<QMenu *>())
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && (action->text().trimmed().isEmpty() || action->text() != action->text().trimmed()))
                unnamed.append(QStringLiteral("menu item \"%1\" in %2").arg(action->text(), menu->title()));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
}

// The windows and views the menus do not open: the mini window, Web Preview and the Conflicts
// view, walked as a screen reader walks them.
TEST(LibraryWindow, TheMiniWindowWebPreviewAndConflictsViewHaveNamesPeopleRead)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QStringList unnamed;

    // The mini window, in both of its views.
    pressKey(&frame(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    MiniWindow *mini = frame().miniWindow();
    ASSERT_TRUE(mini);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mini));
    int inMini = 0;
    collectUnnamed(mini, &unnamed, &inMini);
    for (QAction *action : mini->modeMenu()->actions())
        if (action->text().contains(QStringLiteral("Set View")))
            action->trigger();
    QTest::qWait(20);
    collectUnnamed(mini, &unnamed, &inMini);
    for (QAction *action : mini->modeMenu()->actions())
        if (action->text().contains(QStringLiteral("Font View")))
            action->trigger();
    EXPECT_GT(inMini, 4);
    frame().miniController()->changeToNormalWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    activateMainWindow();

    // Web Preview, with the font selected.
    clickSource(QStringLiteral("Test Fonts"));
    const QModelIndex name = fontRow(QStringLiteral("Typarium Test"), QStringLiteral("main"));
    ASSERT_TRUE(name.isValid());
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), name));
    frame().validateAll();
    QAction *webPreview = frame().actionNamed(QStringLiteral("showWebPreview:"));
    ASSERT_TRUE(webPreview && webPreview->isEnabled());
    webPreview->trigger();
    QWidget *preview = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (preview = visibleWindowOfClass("WebPreviewController")); }, 30000));
    QTest::qWait(200);
    int inPreview = 0;
    collectUnnamed(preview, &unnamed, &inPreview);
    EXPECT_GT(inPreview, 3);
    preview->close();
    activateMainWindow();

    // The Conflicts view, after a search.
    clickSource(QStringLiteral("Conflicts"));
    auto *conflicts = frame().findChild<ConflictsView *>();
    ASSERT_TRUE(conflicts);
    ASSERT_TRUE(waitUntil([&] { return conflicts->isVisible(); }));
    QTest::mouseClick(conflicts->scanButton(), Qt::LeftButton);
    waitForEngine();
    int inConflicts = 0;
    collectUnnamed(conflicts, &unnamed, &inConflicts);
    EXPECT_GT(inConflicts, 3);
    clickSource(QStringLiteral("Test Fonts"));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
}

// "Fonts" shown again after another source shows the whole library as a fresh build of it
// does, with its counts, also when the library changed while the other source was shown:
// an import, a removal, an activation while "Fonts" is sorted by its state, a set renamed.
TEST(LibraryWindow, FontsShownAgainFollowsWhatChangedMeanwhile)
{
    activateMainWindow();
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    ASSERT_TRUE(model);
    struct Shown {
        QStringList titles;
        quint64 fonts, containers, families, activeFonts;
        QString status;
        bool operator==(const Shown &) const = default;
    };
    const auto shown = [&] {
        return Shown{shownTitles(), model->numberOfFonts(), model->numberOfContainers(), model->numberOfFamilies(),
                     model->numberOfActiveFonts(), model->statusText()};
    };
    const auto describe = [](const Shown &s) {
        return QStringLiteral("%1 | %2 faces, %3 files, %4 families, %5 active | %6")
            .arg(s.titles.join(u','))
            .arg(s.fonts)
            .arg(s.containers)
            .arg(s.families)
            .arg(s.activeFonts)
            .arg(s.status)
            .toStdString();
    };
    FontController &fonts = FontController::sharedController();
    // Back to "Fonts" by a click, then the same source given anew, which builds every row.
    // The counts the information pane takes from the list are those of the source's files,
    // and the files it was given are the library's as a walk of it gives them now.
    const auto backToFonts = [&] {
        clickSource(QStringLiteral("Fonts"));
        const Shown back = shown();
        const bool withSystem =
            UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showSystemFontsInLibrary"));
        EXPECT_EQ(model->givenContainers(), fonts.allContainersWhere([withSystem](const FontContainer &container) {
            return withSystem || !container.isInSystemFolder();
        }));
        const std::optional<LibraryController::SourceCounts> listed = model->sourceCounts();
        const SourceItemCounts walked = sourceItemCounts(*sources().selectedSet());
        EXPECT_TRUE(listed);
        if (listed) {
            EXPECT_EQ(std::tuple(listed->fonts, listed->activeFonts, listed->containers, listed->activeContainers,
                                 listed->families, listed->allSuitcases),
                      std::tuple(walked.fonts, walked.activeFonts, walked.containers, walked.activeContainers,
                                 walked.families, walked.allSuitcases));
        }
        sources().refreshLibraryOutline();
        const Shown rebuilt = shown();
        EXPECT_EQ(back, rebuilt) << describe(back) << "\n" << describe(rebuilt);
        return back;
    };
    const auto inTheSet = [](const std::function<void()> &change) {
        clickSource(QStringLiteral("Test Fonts"));
        change();
        waitForEngine();
    };
    const Shown first = backToFonts();

    // An import into the library only.
    const QString folder = QDir::homePath() + QStringLiteral("/Later Fonts");
    QDir().mkpath(folder);
    const QString pair = folder + QStringLiteral("/TypariumPair.ttc");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumPair.ttc")), pair));
    inTheSet([&] { EXPECT_TRUE(fonts.loadFontsForPaths({pair}, nullptr, nullptr, nullptr)); });
    const Shown imported = backToFonts();
    EXPECT_EQ(imported.fonts, first.fonts + 2);
    EXPECT_EQ(imported.titles.size(), first.titles.size() + 1);
    const auto addedFile = [&] {
        FontContainerPtr added;
        for (const FontContainerPtr &container : model->unfilteredRows())
            if (container->path().endsWith(QStringLiteral("/TypariumPair.ttc")))
                added = container;
        return added;
    };

    // The file moved to another folder and followed there, then read again from its file.
    FontContainerPtr added = addedFile();
    ASSERT_TRUE(added);
    const QString movedFolder = QDir::homePath() + QStringLiteral("/Moved Fonts");
    QDir().mkpath(movedFolder);
    const QString moved = movedFolder + QStringLiteral("/TypariumPair.ttc");
    ASSERT_TRUE(QFile::rename(pair, moved));
    inTheSet([&] { added->updatePathTo(moved); });
    EXPECT_EQ(backToFonts(), imported);
    EXPECT_EQ(addedFile(), added);
    EXPECT_EQ(added->path(), moved);
    inTheSet([&] { EXPECT_TRUE(fonts.reloadContainer(added)); });
    EXPECT_EQ(backToFonts(), imported);
    EXPECT_NE(addedFile(), added);

    // Its removal.
    added = addedFile();
    ASSERT_TRUE(added);
    inTheSet([&] { EXPECT_TRUE(fonts.removeContainers({added})); });
    added.reset();
    EXPECT_EQ(backToFonts(), first);

    FontContainerPtr sans;
    for (const FontContainerPtr &container : model->unfilteredRows())
        if (container->title().startsWith(QStringLiteral("Typarium Sans")))
            sans = container;
    ASSERT_TRUE(sans);
    const bool wasActive = sans->isActive();
    const auto toggleSans = [&](bool on) {
        if (on)
            EXPECT_TRUE(fonts.activateContainers({ActivationObject(sans)}, true));
        else
            fonts.deactivateContainers({ActivationObject(sans)}, true);
    };

    // An activation while "Fonts" is sorted by name: the rows keep their order, the counts
    // of active faces and files follow.
    inTheSet([&] { toggleSans(!wasActive); });
    const Shown byNameSwitched = backToFonts();
    EXPECT_NE(byNameSwitched.activeFonts, first.activeFonts);
    EXPECT_EQ(byNameSwitched.titles, first.titles);
    inTheSet([&] { toggleSans(wasActive); });
    EXPECT_EQ(backToFonts(), first);

    // An activation while "Fonts" is sorted by the state: the row takes its new place.
    model->didClickTableColumn(QStringLiteral("status"));
    const Shown byState = backToFonts();
    inTheSet([&] {
        if (wasActive)
            fonts.deactivateContainers({ActivationObject(sans)}, true);
        else
            EXPECT_TRUE(fonts.activateContainers({ActivationObject(sans)}, true));
    });
    const Shown switched = backToFonts();
    EXPECT_NE(switched.activeFonts, byState.activeFonts);
    EXPECT_NE(switched.titles, byState.titles);
    inTheSet([&] {
        if (wasActive)
            EXPECT_TRUE(fonts.activateContainers({ActivationObject(sans)}, true));
        else
            fonts.deactivateContainers({ActivationObject(sans)}, true);
    });
    EXPECT_EQ(backToFonts(), byState);
    model->didClickTableColumn(QStringLiteral("main"));
    EXPECT_EQ(backToFonts(), first);

    // The set renamed while it is shown, and back.
    for (const QString &title : {QStringLiteral("Renamed Fonts"), QStringLiteral("Test Fonts")}) {
        clickSource(title == QStringLiteral("Test Fonts") ? QStringLiteral("Renamed Fonts") : QStringLiteral("Test Fonts"));
        sourceList()->setFocus();
        pressKey(sourceList(), Qt::Key_F2);
        QLineEdit *editor = titleEditor();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, title);
        pressKey(editor, Qt::Key_Return);
        QTest::qWait(50);
        ASSERT_TRUE(sourceRow(title).isValid());
        EXPECT_EQ(backToFonts(), first);
    }
}

// The desktop entry's action for the copied web address (what a second start hands over with
// --web-preview-copied): the running Typarium opens its web preview on the copied address, its
// host in lower case and its path as it was; copied text that is no web address opens nothing.
TEST(LibraryWindow, TheCopiedWebAddressOpensInTheWebPreview)
{
    activateMainWindow();
    ASSERT_FALSE(visibleWindowOfClass("WebPreviewController"));
    QGuiApplication::clipboard()->setText(QStringLiteral("ftp://Example.org/Fonts/"));
    delegate().applicationInstance()->OpenWebPreview(QString());
    QTest::qWait(300);
    EXPECT_FALSE(visibleWindowOfClass("WebPreviewController"));

    QGuiApplication::clipboard()->setText(QStringLiteral("HTTP://127.0.0.1:9/Fonts/Specimen.html\n"));
    delegate().applicationInstance()->OpenWebPreview(QString());
    QWidget *preview = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (preview = visibleWindowOfClass("WebPreviewController")); }, 30000));
    auto *controller = qobject_cast<WebPreviewController *>(preview);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->locationField()->currentText(), QStringLiteral("http://127.0.0.1:9/Fonts/Specimen.html"));
    preview->close();
}

// A rating the library cannot store (its database refuses the write) is told, and the row
// keeps the rating it had.
TEST(LibraryWindow, ARatingTheLibraryCannotStoreIsToldAndUndone)
{
    activateMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    // The Rating column, from the column menu of the list's header.
    QHeaderView *header = fontList()->header();
    const auto toggleRatingColumn = [&] {
        const QPoint at(header->sectionViewportPosition(0) + 4, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        chooseFromMenuWhenOpen(QString(), QStringLiteral("Rating"));
        QApplication::sendEvent(header->viewport(), &event);
        QTest::qWait(20);
    };
    const bool wasShown = columnOf(fontList(), QStringLiteral("rating")) >= 0;
    if (!wasShown)
        toggleRatingColumn();
    ASSERT_GE(columnOf(fontList(), QStringLiteral("rating")), 0);
    const QModelIndex cell = fontRow(QStringLiteral("Typarium Test"), QStringLiteral("rating"));
    ASSERT_TRUE(cell.isValid());
    const QVariant before = cell.data(Qt::DisplayRole);
    DBController &db = DBController::sharedController();
    ASSERT_TRUE(db.executeSqlQuery(
        QStringLiteral("CREATE TEMP TRIGGER refuseRatings BEFORE UPDATE ON fonts BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    RecordingPrompt prompt;
    // The row chosen, then the fourth of its five stars.
    const QModelIndex name = fontRow(QStringLiteral("Typarium Test"));
    fontList()->scrollTo(name);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), name));
    fontList()->scrollTo(cell);
    const QRect rect = fontList()->visualRect(cell);
    const QPoint star(rect.left() + rect.width() * 7 / 10, rect.center().y());
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, star);
    EXPECT_TRUE(waitUntil([&] { return !prompt.messages.isEmpty(); }, 5000));
    EXPECT_EQ(prompt.messages.value(0), QStringLiteral("The rating could not be stored."));
    EXPECT_EQ(fontRow(QStringLiteral("Typarium Test"), QStringLiteral("rating")).data(Qt::DisplayRole), before);

    // The same refusal for Font > Rate... of the selected row: told, nothing changed.
    prompt.messages.clear();
    frame().validateAll();
    QAction *rate = frame().actionNamed(QStringLiteral("batchRate:"));
    ASSERT_TRUE(rate && rate->isEnabled());
    rate->trigger();
    QDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<QDialog *>(visibleWindowOfClass("BatchEditSheet"))); }, 5000));
    auto *control = sheet->findChild<RatingControl *>();
    ASSERT_TRUE(control);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() - 4, control->height() / 2));
    QPushButton *save = nullptr;
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Save"))
            save = button;
    ASSERT_TRUE(save && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !prompt.messages.isEmpty(); }, 5000));
    EXPECT_TRUE(prompt.messages.value(0).startsWith(QStringLiteral("The changes could not be saved")))
        << prompt.messages.value(0).toStdString();
    EXPECT_EQ(fontRow(QStringLiteral("Typarium Test"), QStringLiteral("rating")).data(Qt::DisplayRole), before);
    if (sheet->isVisible())
        sheet->reject();

    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("DROP TRIGGER refuseRatings;")));
    if (!wasShown)
        toggleRatingColumn();
}

} // namespace library_test
