#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

// A widget of any window of the running application, by object name.
template<typename T = QWidget>
T *findWidgetNamed(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            if (auto *found = qobject_cast<T *>(window))
                return found;
        if (auto *found = window->findChild<T *>(name))
            return found;
    }
    return nullptr;
}
