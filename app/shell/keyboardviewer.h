#pragma once

#include <QString>
#include <QStringList>

struct KeyboardLayoutNames;

// The desktop's keyboard viewer: a layout viewer showing the current layout, else an
// on-screen keyboard, whichever is installed first in this order.
namespace KeyboardViewer {

struct Program
{
    QString path; // empty: none installed
    QStringList arguments;
};

Program find(const KeyboardLayoutNames &layout);
// Starts the viewer detached; false (the caller beeps) when none is installed or it would not start.
bool show();

} // namespace KeyboardViewer
