// The information pane's header and the print preview (its page selector, its pages) as a user
// meets them in the running application.
#include "infoheadersight.h"
#include "printpreviewsight.h"
#include "userpaths.h"
#include "waituntil.h"

#include "additions/coloradditions.h"
#include "additions/widgets/menuadditions.h"
#include "additions/widgets/pagecontrols.h"
#include "inspect/infoheader.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "additions/widgets/labelcolorpicker.h"
#include "additions/userdefaults.h"
#include "inspect/widgets/smallinfotopview.h"
#include "print/widgets/pageselector.h"
#include "print/widgets/printwindow.h"
#include "library/prompt.h"
#include "sets/sourceitem.h"
#include "browser/widgets/previewtableview.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string>

namespace panes_test {

using namespace UserPaths;

namespace {

void showMainWindow()
{
    frame().show();
    frame().raise();
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
}

// Every font of the test set, as a user selects them: a click on the first row, then shift and
// the down arrow.
void selectEveryFontOfTheTestSet()
{
    showMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200); // the list settles on the set's remembered selection first
    QAbstractItemModel *fonts = fontList()->model();
    ASSERT_GE(fonts->rowCount(), 3);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fonts->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(50);
    for (int row = 1; row < fonts->rowCount(); ++row)
        QTest::keyClick(fontList(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::qWait(50);
}

QColor bottomLineOf(QWidget &widget)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    widget.render(&image);
    return image.pixelColor(image.width() / 2, image.height() - 1);
}

TEST(Panes, TheInformationHeaderShowsTheSelectedSetsTitleAndLabelColour)
{
    showMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    // File > New Set, named as it is made.
    QTest::keyClick(sourceList(), Qt::Key_N, Qt::ControlModifier);
    QTest::qWait(20);
    QLineEdit *editor = nullptr;
    for (QLineEdit *open : sourceList()->viewport()->findChildren<QLineEdit *>())
        if (open->isVisible())
            editor = open;
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Orange Proofs"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_TRUE(sources().selectedSet());
    sources().selectedSet()->setLabelColorID(2);

    // The information pane opened with its button under the source list.
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    ASSERT_TRUE(infoButton);
    if (!infoButton->isChecked())
        QTest::mouseClick(infoButton, Qt::LeftButton);
    QTest::qWait(50);

    // Away and back: the header shows the set as it is now.
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(50);
    auto *header = find<SmallInfoTopView>(QStringLiteral("informationHeader"));
    ASSERT_TRUE(header);
    clickSource(QStringLiteral("Orange Proofs"));
    QTest::qWait(50);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->text(), QStringLiteral("Orange Proofs"));
    const LabelColor orange = colorForLabelColorID(2);
    EXPECT_EQ(header->labelColor(), orange);
    EXPECT_FALSE(header->image().isNull());
    EXPECT_EQ(bottomLineOf(*header).rgb(), InfoHeader::baseLineColor(orange).rgb());
    // A screen reader reads what the header shows.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("Orange Proofs"));

    // A new label from the source list's context menu (menu key on the selected set): the
    // header follows at once.
    QTimer::singleShot(50, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QMenu *labels = menu ? menu->findChild<QMenu *>(QStringLiteral("labelColorMenu")) : nullptr;
        if (!labels) {
            ADD_FAILURE() << "no label colours in the source list's menu";
            if (menu)
                menu->close();
            return;
        }
        for (QAction *color : labels->actions())
            if (!color->isSeparator() && tagOfItem(color) == 4)
                color->trigger();
        menu->close();
    });
    sourceList()->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    QApplication::sendEvent(sourceList()->viewport(), &menuKey);
    QTest::qWait(50);
    EXPECT_EQ(header->labelColor(), colorForLabelColorID(4));

    // Back on the test fonts (no label, what the list selects there): white band, light grey line.
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(50);
    EXPECT_TRUE(header->labelColor().isNull());
    EXPECT_EQ(bottomLineOf(*header), QColor(Qt::lightGray));
}

// Face after face under the arrow keys, in a wide and a narrow column: the header tells a
// screen reader the new face's name, draws it as a plain painter draws a title cut to its
// room, and tips the whole name exactly while it is cut.
TEST(Panes, TheInformationHeaderDrawsEachFacesNameUnderTheArrowKeys)
{
    showMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200);
    auto *model = qobject_cast<LibraryController *>(fontList()->model());
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    auto *split = find<QSplitter>(QStringLiteral("MainWindowSplitView"));
    auto *header = find<SmallInfoTopView>(QStringLiteral("informationHeader"));
    ASSERT_TRUE(model && infoButton && split && header);
    ASSERT_GE(model->rowCount(), 3);
    const bool paneWasShown = infoButton->isChecked();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    const QList<int> splitSizes = split->sizes();
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), model->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(400); // no double click with the first key
    QImage previous;
    QString previousName;
    int cut = 0;
    for (const int width : {420, 170}) {
        split->setSizes({width, std::max(0, split->width() - split->handleWidth() - width)});
        QTest::qWait(50);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
            QTest::keyClick(fontList(), key);
            QTest::qWait(20);
            const int row = fontList()->currentIndex().row();
            const FontBaseContainerPtr shown = model->rows().value(row);
            ASSERT_TRUE(shown && shown->firstFont());
            const QString name = shown->firstFont()->fullName();
            const std::string where = "column " + std::to_string(width) + ", row " + std::to_string(row);
            QAccessibleInterface *access = QAccessible::queryAccessibleInterface(header);
            ASSERT_TRUE(access);
            EXPECT_EQ(access->text(QAccessible::Description), name) << where;
            EXPECT_EQ(header->text(), name) << where;

            const QPixmap grab = header->grab();
            const QImage drawn = grab.toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(drawn == plainHeader(*header, grab.devicePixelRatio()).convertToFormat(QImage::Format_RGB32))
                << where << ": " << name.toStdString();
            if (name != previousName) {
                EXPECT_FALSE(drawn == previous) << where << ": the header still shows the last face";
            }
            previous = drawn;
            previousName = name;
            const bool isCut = QFontMetricsF(header->font()).horizontalAdvance(name) > header->textRect().width();
            EXPECT_EQ(header->toolTip(), isCut ? name : QString()) << where;
            cut += isCut;
        }
    }
    EXPECT_GT(cut, 0) << "no name was cut in the narrow column";
    split->setSizes(splitSizes);
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
}

TEST(Panes, ADoubleClickOnThePrintPreviewsCounterTakesAPageToGoTo)
{
    ASSERT_NO_FATAL_FAILURE(selectEveryFontOfTheTestSet());
    QTest::keyClick(fontList(), Qt::Key_P, Qt::ControlModifier);
    PrintWindow *window = nullptr;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QTest::qWait(50);
        window = qobject_cast<PrintWindow *>(visibleWindowOfClass("PrintWindow"));
        if (window && window->preview()->pageCount() >= 2)
            break;
    }
    ASSERT_TRUE(window) << "no print window";
    const int count = window->preview()->pageCount();
    ASSERT_GE(count, 2);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    auto *counter = find<VLDoubleclickTextField>(QStringLiteral("pageCounter"));
    ASSERT_TRUE(counter);
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(counter->accessibleName(), QStringLiteral("Page"));
    EXPECT_EQ(counter->text(), QStringLiteral("1 / %1").arg(count));
    QTest::mouseDClick(counter, Qt::LeftButton);
    ASSERT_TRUE(counter->isEditing());
    EXPECT_EQ(counter->text(), QStringLiteral("1"));
    QTest::keyClicks(counter, QStringLiteral("2"));
    QTest::keyClick(counter, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(window->currentPageIndex(), 1);
    EXPECT_EQ(counter->text(), QStringLiteral("2 / %1").arg(count));
    EXPECT_EQ(pageInSight(*window), 1);
    // The user scrolling back to the top: the counter follows.
    window->previewScrollArea()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(counter->text(), QStringLiteral("1 / %1").arg(count));
    window->close();
}

// The print window closed while its fonts are still being prepared: no progress sheet comes up
// on its own afterwards (it would close a menu the user has open), nothing is left preparing.
TEST(Panes, ClosingThePrintWindowWhileItPreparesLeavesNoSheetBehind)
{
    ASSERT_NO_FATAL_FAILURE(selectEveryFontOfTheTestSet());
    QTest::keyClick(fontList(), Qt::Key_P, Qt::ControlModifier);
    // Escape before the window has taken a single event of its preparation.
    auto *window = qobject_cast<PrintWindow *>(visibleWindowOfClass("PrintWindow"));
    ASSERT_TRUE(window) << "no print window";
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_FALSE(window->isVisible());
    // A sheet may come and go within the preparation: every one shown from now on counts.
    struct SheetWatch : QObject
    {
        int shown = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
                ++shown;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    EXPECT_TRUE(waitUntil([&] { return !window->preparer()->isRunning(); }, 5000));
    QTest::qWait(300);
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.shown, 0) << "a progress sheet came up over the closed window";
    EXPECT_FALSE(window->isVisible());
}

// The printer menu ends with the desktop's printer settings: the settings program where it is
// installed, else the printing service's page in the browser where the service answers, else a
// message that says what is missing. The printer chosen before stays chosen.
TEST(Panes, ThePrinterMenuEndsWithThePrinterSettings)
{
    ASSERT_NO_FATAL_FAILURE(selectEveryFontOfTheTestSet());
    QTest::keyClick(fontList(), Qt::Key_P, Qt::ControlModifier);
    auto *window = qobject_cast<PrintWindow *>(visibleWindowOfClass("PrintWindow"));
    ASSERT_TRUE(window) << "no print window";
    QComboBox *printers = window->printerBox();
    ASSERT_EQ(printers->itemText(printers->count() - 1), QStringLiteral("Printer Settings..."));
    const QString chosen = printers->currentText();

    // Programs of the test's own, first on the PATH, that say what they were started with.
    const QString bin = QDir::homePath() + QStringLiteral("/printer-bin");
    const QString started = QDir::homePath() + QStringLiteral("/printer-started");
    QDir().mkpath(bin);
    const auto fake = [&](const QString &name) {
        QFile script(bin + QLatin1Char('/') + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\necho \"" + name + " $*\" > '" + started + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray path = qgetenv("PATH");
    const QByteArray cups = qgetenv("CUPS_SERVER");
    qputenv("PATH", (bin + QLatin1Char(':')).toUtf8() + path);
    const auto startedWith = [&] {
        QFile file(started);
        return waitUntil([&] { return file.exists() && file.size() > 0; }, 10000) && file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).trimmed()
                   : QString();
    };
    const auto choose = [&] {
        QFile::remove(started);
        printers->setFocus();
        printers->setCurrentIndex(printers->count() - 1);
        QTest::qWait(20);
        EXPECT_EQ(printers->currentText(), chosen);
    };
    RecordingPrompt prompt;

    fake(QStringLiteral("system-config-printer"));
    fake(QStringLiteral("xdg-open"));
    choose();
    EXPECT_EQ(startedWith(), QStringLiteral("system-config-printer"));

    // Without the program: the page of the printing service that answers.
    QFile::remove(bin + QStringLiteral("/system-config-printer"));
    QTcpServer service;
    ASSERT_TRUE(service.listen(QHostAddress::LocalHost));
    qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(service.serverPort()));
    choose();
    EXPECT_EQ(startedWith(), QStringLiteral("xdg-open http://127.0.0.1:%1/").arg(service.serverPort()));
    EXPECT_TRUE(prompt.messages.isEmpty());

    // Neither: nothing is started, and the message says what is missing.
    const quint16 closed = service.serverPort();
    service.close();
    choose();
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(started));
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("system-config-printer")));
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("http://127.0.0.1:%1/").arg(closed)));

    qputenv("PATH", path);
    if (cups.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", cups);
    window->close();
}

// The pane's values stay whole as the arrow keys move from face to face and the column gets
// narrower or wider: each value label is as tall as its text wraps at its width, and the
// longest values take more lines in a narrow column than in a wide one.
TEST(Panes, ThePanesValuesWrapWholeAsTheFaceAndTheWidthChange)
{
    showMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200);
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    auto *split = find<QSplitter>(QStringLiteral("MainWindowSplitView"));
    ASSERT_TRUE(infoButton && split);
    const bool paneWasShown = infoButton->isChecked();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    const QList<int> splitSizes = split->sizes();
    QAbstractItemModel *fonts = fontList()->model();
    ASSERT_GE(fonts->rowCount(), 3);
    InformationPane *pane = frame().informationPane();
    QWidget *page = pane->panel()->widget();

    // Measured by a label made afresh with the pane's label's settings; the tallest one's height.
    const auto checkLabels = [&](const std::string &where) {
        int tallest = 0;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisible() || !label->wordWrap())
                continue;
            QLabel fresh;
            fresh.setFont(label->font());
            fresh.setWordWrap(true);
            fresh.setTextFormat(Qt::PlainText);
            fresh.setTextInteractionFlags(label->textInteractionFlags());
            fresh.setText(label->text());
            EXPECT_EQ(label->height(), fresh.heightForWidth(label->width()))
                << where << ", width " << label->width() << ": " << label->text().toStdString();
            EXPECT_LE(label->mapTo(pane->panel()->viewport(), QPoint(label->width(), 0)).x(),
                      pane->panel()->viewport()->width())
                << where << ": " << label->text().toStdString();
            tallest = std::max(tallest, label->height());
        }
        return tallest;
    };

    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fonts->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(400); // no double click with the first key
    std::map<int, int> tallest; // by the column's width
    for (const int width : {170, 420, 250, 170}) {
        split->setSizes({width, std::max(0, split->width() - split->handleWidth() - width)});
        QTest::qWait(50);
        const std::string where = "column " + std::to_string(split->sizes().value(0));
        tallest[width] = checkLabels(where);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
            QTest::keyClick(fontList(), key);
            QCoreApplication::processEvents();
            checkLabels(where + ", row " + std::to_string(fontList()->currentIndex().row()));
        }
    }
    EXPECT_GT(tallest[170], tallest[420]) << "no value wrapped to more lines in the narrow column";
    EXPECT_GE(tallest[170], 3 * pane->panel()->fontMetrics().lineSpacing() / 2);
    split->setSizes(splitSizes);
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
}

namespace {

// Paint events by widget, while it watches.
class PaintCounter : public QObject
{
public:
    std::map<QObject *, int> paints;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

} // namespace

// From face to face by the arrow keys, a value that changed is drawn once, in one frame, and
// one that stayed is not drawn again.
TEST(Panes, ANewFacesValuesAreDrawnOnce)
{
    showMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200);
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    ASSERT_TRUE(infoButton);
    const bool paneWasShown = infoButton->isChecked();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    QAbstractItemModel *fonts = fontList()->model();
    ASSERT_GE(fonts->rowCount(), 3);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fonts->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(400); // no double click with the first key
    QScrollArea *panel = frame().informationPane()->panel();
    // Where a label is in the pane's visible area; empty while scrolled out of it.
    const auto shownAt = [panel](QLabel *label) {
        return QRect(label->mapTo(panel->viewport(), QPoint()), label->size()).intersected(panel->viewport()->rect());
    };
    int changed = 0;
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
        QTest::qWait(50);
        PaintCounter counter;
        std::map<QLabel *, std::pair<QString, QRect>> before;
        for (QLabel *label : panel->widget()->findChildren<QLabel *>())
            if (label->isVisible() && label->wordWrap()) {
                before[label] = {label->text(), shownAt(label)};
                label->installEventFilter(&counter);
            }
        ASSERT_FALSE(before.empty());
        QTest::keyClick(fontList(), key);
        QTest::qWait(50);
        const std::string row = "row " + std::to_string(fontList()->currentIndex().row());
        for (const auto &[label, was] : before) {
            label->removeEventFilter(&counter);
            // Another face's kinds of values show on another page; a label moved is drawn anew.
            if (!label->isVisible() || shownAt(label) != was.second || was.second.isEmpty())
                continue;
            const int painted = counter.paints[label];
            if (label->text() != was.first) {
                ++changed;
                EXPECT_EQ(painted, 1) << row << ": " << label->text().toStdString();
            } else {
                EXPECT_EQ(painted, 0) << row << ", unchanged: " << was.first.toStdString();
            }
        }
    }
    EXPECT_GT(changed, 0) << "no value changed between the faces";
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
}

// Back to a source whose remembered face shows the pane's other page: the page is shown in the
// frame that shows the list, and none of its widgets is drawn a second time after it.
TEST(Panes, APageShownAgainIsDrawnInOneFrame)
{
    showMainWindow();
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    ASSERT_TRUE(infoButton);
    const bool paneWasShown = infoButton->isChecked();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200);
    QAbstractItemModel *fonts = fontList()->model();
    ASSERT_GE(fonts->rowCount(), 1);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fonts->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(400);
    clickSource(QStringLiteral("System"));
    QTest::qWait(200);
    fontList()->clearSelection();
    QTest::qWait(200);
    QScrollArea *panel = frame().informationPane()->panel();
    PaintCounter counter;
    const QList<QWidget *> widgets = panel->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        widget->installEventFilter(&counter);
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(400);
    int shown = 0;
    for (QWidget *widget : widgets) {
        widget->removeEventFilter(&counter);
        if (!widget->isVisible() || !panel->viewport()->isAncestorOf(widget))
            continue;
        const QRect place(widget->mapTo(panel->viewport(), QPoint()), widget->size());
        if (!place.intersects(panel->viewport()->rect()))
            continue;
        ++shown;
        // Every label is drawn with the list; a container may have nothing of its own to draw.
        const auto *label = qobject_cast<QLabel *>(widget);
        const int paints = counter.paints[widget];
        EXPECT_TRUE(label ? paints == 1 : paints <= 1)
            << widget->metaObject()->className() << " " << (label ? label->text().toStdString() : std::string())
            << ": drawn " << paints << " times";
    }
    EXPECT_GT(shown, 4) << "the face's page is not shown";
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
}

// Back to a source whose whole selection fills the preview: its rows and its scroll bar are
// drawn in the frame that shows the list, not again after it.
TEST(Panes, ThePreviewsNewRowsAreDrawnInOneFrame)
{
    showMainWindow();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 preview = defaults.integerForKey(QStringLiteral("previewVisible"));
    defaults.setInteger(1, QStringLiteral("previewVisible"));
    frame().changePreviewType(true);
    PreviewTableView *table = frame().previewTable();
    ASSERT_TRUE(table && table->isVisible());
    clickSource(QStringLiteral("Fonts"));
    QTest::qWait(400);
    fontList()->setFocus();
    QTest::keyClick(fontList(), Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(400);
    clickSource(QStringLiteral("System"));
    QTest::qWait(200);
    fontList()->clearSelection();
    QTest::qWait(400);
    ASSERT_FALSE(table->verticalScrollBar()->isVisible()) << "the preview still shows rows";
    PaintCounter counter;
    QWidget *const watched[] = {table->viewport(), table->verticalScrollBar()};
    for (QWidget *widget : watched)
        widget->installEventFilter(&counter);
    clickSource(QStringLiteral("Fonts"));
    QTest::qWait(400);
    for (QWidget *widget : watched)
        widget->removeEventFilter(&counter);
    EXPECT_TRUE(table->verticalScrollBar()->isVisible()) << table->model()->rowCount() << " rows";
    EXPECT_EQ(counter.paints[table->viewport()], 1) << "the rows";
    EXPECT_EQ(counter.paints[table->verticalScrollBar()], 1) << "the scroll bar";
    defaults.setInteger(preview, QStringLiteral("previewVisible"));
    frame().changePreviewType(true);
}

namespace {

// The pane's shown page as a user reads it: the header, then each row's title and value from
// the top; the message instead when no rows show.
QStringList paneLines(InformationPane &pane)
{
    QStringList lines{pane.header()->text()};
    if (!pane.messageField()->isHidden())
        return lines << pane.messageField()->text();
    QWidget *page = nullptr;
    for (QWidget *child : pane.panel()->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            page = page ? nullptr : child; // exactly one page shows
    if (!page || !page->layout())
        return lines << QStringLiteral("(no single page shown)");
    QLayout *grid = page->layout();
    for (int i = 0; i + 1 < grid->count(); i += 2) {
        const auto *title = qobject_cast<QLabel *>(grid->itemAt(i)->widget());
        QWidget *value = grid->itemAt(i + 1)->widget();
        QString text = QStringLiteral("(other)");
        if (const auto *label = qobject_cast<QLabel *>(value))
            text = label->text();
        else if (const auto *edit = qobject_cast<QPlainTextEdit *>(value))
            text = QStringLiteral("comment ") + edit->toPlainText();
        else if (const auto *picker = qobject_cast<LabelColorSelectionView *>(value))
            text = QStringLiteral("label %1").arg(picker->selectedLabelColorID());
        else if (const auto *stars = qobject_cast<RatingStarsControl *>(value))
            text = QStringLiteral("rating %1").arg(stars->rating());
        lines << (title ? title->text() : QStringLiteral("(no title)")) + QStringLiteral(": ") + text;
    }
    return lines;
}

} // namespace

// Set, selection of several faces, one face, the library and the system's folder, and back: each
// time the pane shows exactly what a pane made afresh for it shows, and where the rows stay
// of the same kinds (a count in the titles changing, another source of the same rows) their
// controls take the new texts in place instead of being made and laid out again.
TEST(Panes, ThePaneTellsEachSourceAndSelectionAsAFreshPaneWould)
{
    showMainWindow();
    auto *infoButton = find<QToolButton>(QStringLiteral("toggleInformationButton"));
    ASSERT_TRUE(infoButton);
    const bool paneWasShown = infoButton->isChecked();
    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
    InformationPane &pane = *frame().informationPane();
    auto *library = qobject_cast<LibraryController *>(fontList()->model());
    ASSERT_TRUE(library && pane.isVisible());

    const auto valueWidgets = [&pane] {
        QList<QWidget *> values;
        for (const InformationRow &row : pane.panel()->rows())
            values << pane.panel()->valueWidget(row.title());
        return values;
    };
    // The oracle: a pane of its own told the same as the window tells its pane.
    const auto expectAsFresh = [&](const std::string &step) {
        QTest::qWait(50);
        InformationPane fresh(UserDefaults::standardUserDefaults());
        int faces = 0;
        library->forEachSelectedFace([&faces](const Font &) { return ++faces < 2; });
        if (faces >= 2)
            fresh.showInfoForSelection([library](const std::function<bool(const Font &)> &visit) {
                return library->forEachSelectedFace(visit);
            });
        else if (const FontList selected = library->selectedFonts(); !selected.isEmpty())
            fresh.showInfoForItems(selected);
        else
            fresh.showInfoForSourceItem(sources().selectedSet());
        EXPECT_EQ(paneLines(pane).join(QLatin1Char('\n')).toStdString(),
                  paneLines(fresh).join(QLatin1Char('\n')).toStdString())
            << step;
    };
    const auto showSourceWithNothingSelected = [&](const QString &title) {
        clickSource(title);
        ASSERT_TRUE(waitUntil([&] { return sources().selectedSet() && sources().selectedSet()->title() == title; }, 10000))
            << title.toStdString();
        QTest::qWait(200); // the list settles on the source's remembered selection first
        fontList()->clearSelection();
        ASSERT_TRUE(waitUntil([&] { return pane.header()->text() == title; }, 10000))
            << "the header reads " << pane.header()->text().toStdString() << ", not " << title.toStdString();
    };

    showSourceWithNothingSelected(QStringLiteral("Test Fonts"));
    expectAsFresh("the set, nothing selected");
    selectEveryFontOfTheTestSet();
    QAbstractItemModel *fonts = fontList()->model();
    ASSERT_GE(fonts->rowCount(), 3);
    expectAsFresh("every font of the set");
    const QStringList everyFont = paneLines(pane);
    const QList<QWidget *> selectionControls = valueWidgets();

    const int names = columnOf(fontList(), QStringLiteral("main"));
    const QPoint firstRow = centreOf(fontList(), fonts->index(0, names));
    QTest::qWait(400); // no double click
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, Qt::ControlModifier, firstRow);
    expectAsFresh("the first row taken out by Ctrl+click");
    EXPECT_NE(paneLines(pane).join(QLatin1Char('\n')).toStdString(), everyFont.join(QLatin1Char('\n')).toStdString())
        << "the counts did not change";
    EXPECT_EQ(valueWidgets(), selectionControls) << "the counts' rows were made again";
    QTest::qWait(400);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, Qt::ControlModifier, firstRow);
    expectAsFresh("the first row back by Ctrl+click");
    EXPECT_EQ(paneLines(pane).join(QLatin1Char('\n')).toStdString(), everyFont.join(QLatin1Char('\n')).toStdString());

    QTest::qWait(400);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fonts->index(1, names)));
    expectAsFresh("one row clicked");
    QTest::keyClick(fontList(), Qt::Key_A, Qt::ControlModifier);
    expectAsFresh("Select All after one row");
    EXPECT_EQ(paneLines(pane).join(QLatin1Char('\n')).toStdString(), everyFont.join(QLatin1Char('\n')).toStdString());

    showSourceWithNothingSelected(QStringLiteral("Fonts"));
    expectAsFresh("the library, nothing selected");
    const QList<QWidget *> sourceControls = valueWidgets();
    showSourceWithNothingSelected(QStringLiteral("System"));
    expectAsFresh("the system's fonts, nothing selected");
    EXPECT_EQ(valueWidgets(), sourceControls) << "the same kinds of rows were made again";
    showSourceWithNothingSelected(QStringLiteral("Test Fonts"));
    expectAsFresh("the set again, nothing selected");

    if (!paneWasShown)
        QTest::mouseClick(infoButton, Qt::LeftButton);
}

TEST(Panes, PrintPreviewLinesEndInsideAWideRightMargin)
{
    showMainWindow();
    clickSource(QStringLiteral("Test Fonts"));
    QTest::qWait(200);
    QAbstractItemModel *fonts = fontList()->model();
    ASSERT_GE(fonts->rowCount(), 1);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), fonts->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(50);
    QTest::keyClick(fontList(), Qt::Key_P, Qt::ControlModifier);
    PrintWindow *window = nullptr;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QTest::qWait(50);
        window = qobject_cast<PrintWindow *>(visibleWindowOfClass("PrintWindow"));
        if (window && window->preview()->pageCount() >= 1)
            break;
    }
    ASSERT_TRUE(window) << "no print window";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    if (window->marginsBox()->isChecked())
        QTest::mouseClick(window->marginsBox(), Qt::LeftButton, {}, QPoint(5, window->marginsBox()->height() / 2));
    ASSERT_FALSE(window->preview()->showsMargins());

    // A right margin that leaves a narrow column: the waterfall and catalogue lines must end
    // inside it, not run on or be cut at the paper's edge.
    QDoubleSpinBox *right = window->marginBox(2);
    right->setFocus();
    right->selectAll();
    QTest::keyClicks(right, QString::number(PageSetup::pointsToDisplay(330), 'f', 1));
    QTest::keyClick(right, Qt::Key_Tab);
    QTest::qWait(50);
    const double rightMargin = PageSetup::displayToPoints(right->value());
    ASSERT_GT(rightMargin, 300);
    QComboBox *templates = window->templateBox();
    int checked = 0;
    for (int index = 2; index < templates->count(); ++index) {
        if (templates->itemText(index).isEmpty())
            continue;
        templates->setCurrentIndex(index);
        QTest::qWait(50);
        SCOPED_TRACE(templates->itemText(index).toStdString());
        PrintPreview *preview = window->preview();
        ASSERT_GE(preview->pageCount(), 1);
        const auto pagination = preview->pagination();
        ASSERT_TRUE(pagination);
        const QImage image = preview->grab().toImage();
        const double scale = image.width() / double(preview->width());
        const QRectF page = preview->pageRect(0);
        const double paperWidth = pagination->geometry.paperSize.width();
        const double inside = page.left() + (paperWidth - pagination->geometry.margins.right()) * preview->zoom();
        int inkRight = -1;
        int inkInside = 0;
        for (int y = int(page.top() * scale) + 1; y < std::min(image.height(), int(page.bottom() * scale) - 1); ++y)
            for (int x = int(page.left() * scale) + 1; x < int(page.right() * scale) - 1; ++x)
                if (qGray(image.pixel(x, y)) < 200) {
                    ++inkInside;
                    inkRight = std::max(inkRight, x);
                }
        ASSERT_GT(inkInside, 0) << "the page shows type";
        EXPECT_LE(inkRight / scale, inside + 1.5) << "ink past the margin at " << inkRight / scale << ", margin at " << inside;
        ++checked;
    }
    EXPECT_GE(checked, 2) << "the built-in templates, the catalogue among them";
    window->close();
}

} // namespace

} // namespace panes_test
