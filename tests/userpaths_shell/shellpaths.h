#pragma once

// What the tests of the running application share: its windows found by name, rows found by
// what they show, clicks and keys as a user gives them.
#include "filepanel.h"
#include "runningapp.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace ShellPaths {

using RunningApp::waitUntil;

inline QString fixture(const char *name)
{
    return QString::fromStdString(TestPaths::fixture(name));
}

inline QString copyInto(const QString &folder, const char *name)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + QLatin1String(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixture(name), target)) << name;
    return target;
}

inline MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

template<typename T> T *findIn(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

inline QWidget *topLevelNamed(const char *name)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name))
            return window;
    return nullptr;
}

// The first row of a view that shows exactly `text` in a column, else the first whose text
// contains it ("Fonts" is not "System Fonts").
inline QModelIndex rowShowing(QAbstractItemView *view, const QString &text)
{
    QAbstractItemModel *model = view->model();
    const auto search = [&](bool exact) {
        std::function<QModelIndex(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    const QString shown = index.data().toString();
                    if (exact ? shown == text : shown.contains(text))
                        return index;
                }
                if (const QModelIndex below = walk(model->index(row, 0, parent)); below.isValid())
                    return below;
            }
            return QModelIndex();
        };
        return walk(QModelIndex());
    };
    const QModelIndex exact = search(true);
    return exact.isValid() ? exact : search(false);
}

// Brings the window forward as a click on it would, so that its keys reach it.
inline void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

inline void click(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

inline bool libraryShows(MainWindowFrame *frame, const QString &text)
{
    return rowShowing(frame->fontView(), text).isValid();
}

// The first visible top-level window of the class.
inline QWidget *visibleWindowOf(const char *className)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits(className) && window->isVisible())
            return window;
    return nullptr;
}

// A one-page PDF set in the TrueType font of the file, embedded as a layout program does.
inline QString writePdf(const QString &path, const QString &fontFile)
{
    const int id = QFontDatabase::addApplicationFont(fontFile);
    EXPECT_GE(id, 0);
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPointSize(24);
        painter.setFont(font);
        painter.drawText(QPointF(200, 400), QStringLiteral("AB ab"));
    }
    QFontDatabase::removeApplicationFont(id);
    return path;
}

inline void waitForImports()
{
    EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }));
    QTest::qWait(50);
}

// The font list's row that shows the text, clicked once it shows, the main window active and
// the list focused; the list.
inline QTreeView *selectInFontList(MainWindowFrame *frame, const QString &text)
{
    QTreeView *list = findIn<QTreeView>(frame, "fontList");
    EXPECT_TRUE(list && waitUntil([&] { return libraryShows(frame, text); })) << text.toStdString();
    if (!list)
        return nullptr;
    activate(frame);
    click(list, rowShowing(list, text));
    list->setFocus();
    return list;
}

// Every row of the font list selected with Ctrl+A once it shows the families, the main window
// active and the list focused.
inline void selectAllInFontList(MainWindowFrame *frame, const QStringList &families)
{
    QTreeView *list = findIn<QTreeView>(frame, "fontList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(families.cbegin(), families.cend(),
                           [&](const QString &family) { return libraryShows(frame, family); });
    }));
    activate(frame);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), families.size());
}

} // namespace ShellPaths
