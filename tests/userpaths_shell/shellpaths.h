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
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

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

inline void waitForImports()
{
    EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }));
    QTest::qWait(50);
}

} // namespace ShellPaths
