#pragma once

#include <QString>

#include <functional>

class FontCommandTarget;
class QDialog;
class QObject;
class QTreeView;
class QWidget;

// What the windows of the subsystems need of the main window that carries their commands.
// The application's main window answers it; the subsystems never know that window's class.
class CommandWindow
{
public:
    virtual ~CommandWindow() = default;
    // The window itself: the parent of the sheets and panels opened for its commands.
    virtual QWidget *windowWidget() = 0;
    // The handler of a command by action name ("fontGetInfo:").
    virtual void setHandler(const QString &action, std::function<void()> handler) = 0;
    // Validates every menu and toolbar item again.
    virtual void validateAll() = 0;
    // Opens the dialog as the window's sheet; with one already open it beeps, deletes the
    // dialog and answers false.
    virtual bool beginSheet(QDialog *sheet) = 0;
    virtual QDialog *attachedSheet() const = 0;
    // The source list and the library's font list.
    virtual QTreeView *sourceView() const = 0;
    virtual QTreeView *fontView() const = 0;
    // A window that stands for faces of its own while it is in front: the font commands ask
    // it first. It is forgotten when `owner` goes.
    virtual void addFrontCommandTarget(FontCommandTarget *target, QObject *owner) = 0;
};
