#pragma once

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "library/prompt.h"
#include "runningapp.h"
#include "widgetlookup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

// The running application and what a user finds in it.
namespace UserPaths {

ApplicationDelegate &delegate();
// The folder of fonts the application was started with.
QString importedFolder();

using RunningApp::columnOf;
using RunningApp::fontconfigFaces;
using RunningApp::waitForEngine;

inline MainWindowFrame &frame() { return *delegate().mainWindow(); }
inline SourcesController &sources() { return *delegate().sources(); }

// A widget of any window of the application, by object name.
template<typename T = QWidget>
T *find(const QString &name)
{
    return findWidgetNamed<T>(name);
}

inline QTreeView *sourceList() { return find<QTreeView>(QStringLiteral("sourceList")); }
inline QTreeView *fontList() { return find<QTreeView>(QStringLiteral("fontList")); }

// The start-up imports the folder it was given into a set of its name.
inline void waitForImport()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        waitForEngine();
        const QModelIndexList found = sourceList()->model()->match(
            sourceList()->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Test Fonts"), 1,
            Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            return;
    }
}

// The row of the source list with this title, its parents opened.
inline QModelIndex sourceRow(const QString &title)
{
    QAbstractItemModel *model = sourceList()->model();
    const QModelIndex index = model->match(model->index(0, 0), Qt::DisplayRole, title, 1,
                                           Qt::MatchExactly | Qt::MatchRecursive)
                                  .value(0);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        sourceList()->expand(parent);
    if (index.isValid())
        sourceList()->scrollTo(index);
    return index;
}

inline QPoint centreOf(QAbstractItemView *view, const QModelIndex &index)
{
    return view->visualRect(index).center();
}

// A click of the user on the source list's row with this title.
inline void clickSource(const QString &title)
{
    const QModelIndex index = sourceRow(title);
    ASSERT_TRUE(index.isValid()) << title.toStdString();
    QTest::mouseClick(sourceList()->viewport(), Qt::LeftButton, {}, centreOf(sourceList(), index));
    QTest::qWait(20);
}

// The titles of the font list's top rows, as shown.
inline QStringList shownTitles()
{
    QStringList titles;
    QAbstractItemModel *model = fontList()->model();
    const int main = [&] {
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal, LibraryController::IdentifierRole).toString()
                == QLatin1String("main"))
                return column;
        return 0;
    }();
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, main).data().toString());
    return titles;
}

// The row of the font list whose name starts so.
inline QModelIndex fontRow(const QString &title, const QString &identifier = QStringLiteral("main"))
{
    QAbstractItemModel *model = fontList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, columnOf(fontList(), QStringLiteral("main")));
        if (name.data().toString().startsWith(title))
            return name.siblingAtColumn(columnOf(fontList(), identifier));
    }
    return {};
}

// The visible top-level window of this class, if one is open.
inline QWidget *visibleWindowOfClass(const char *className)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits(className))
            return window;
    return nullptr;
}

// Remembers the alerts the application shows and answers them with the default button.
struct RecordingPrompt : Prompt
{
    QStringList messages;
    RecordingPrompt() { Prompt::setCurrent(this); }
    ~RecordingPrompt() override { Prompt::setCurrent(nullptr); }
    int alert(const QString &, const QString &message, const QStringList &, Style) override
    {
        messages.append(message);
        return 0;
    }
};

} // namespace UserPaths
