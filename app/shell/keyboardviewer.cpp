#include "shell/keyboardviewer.h"

#include "platform/keyboardlayout.h"

#include <QProcess>
#include <QStandardPaths>

namespace KeyboardViewer {

Program find(const KeyboardLayoutNames &layout)
{
    // GNOME's layout viewer draws the layout itself; it takes "layout<TAB>variant".
    const QString layoutViewer = QStandardPaths::findExecutable(QStringLiteral("gkbd-keyboard-display"));
    if (!layoutViewer.isEmpty()) {
        QString name = layout.layout.section(u',', 0, 0);
        const QString variant = layout.variant.section(u',', 0, 0);
        if (!variant.isEmpty())
            name += u'\t' + variant;
        if (name.isEmpty())
            return {layoutViewer, {}};
        return {layoutViewer, {QStringLiteral("-l"), name}};
    }
    for (const char *keyboard : {"onboard", "florence", "matchbox-keyboard"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(keyboard));
        if (!path.isEmpty())
            return {path, {}};
    }
    return {};
}

bool show()
{
    const Program program = find(KeyboardLayoutController::currentLayoutNames());
    return !program.path.isEmpty() && QProcess::startDetached(program.path, program.arguments);
}

} // namespace KeyboardViewer
