#pragma once
// What the tests of real fonts in the running application look up in its windows.
#include "inspect/widgets/infowindow.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractItemView>
#include <QApplication>

#include <functional>

inline MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

// The information window on the screen, if one is.
inline InfoWindow *visibleInfoWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            if (auto *info = qobject_cast<InfoWindow *>(window))
                return info;
    return nullptr;
}

// The first row of a view whose text in some column contains `text`.
inline QModelIndex rowShowing(QAbstractItemView *view, const QString &text)
{
    QAbstractItemModel *model = view->model();
    std::function<QModelIndex(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                if (index.data().toString().contains(text))
                    return index;
            }
            if (const QModelIndex below = walk(model->index(row, 0, parent)); below.isValid())
                return below;
        }
        return QModelIndex();
    };
    return walk(QModelIndex());
}
