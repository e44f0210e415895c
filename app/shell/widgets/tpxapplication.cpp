/*
 * Sets the names, style and popup menu handling of the application, then guards event delivery. An
 * exception that leaves an event handler is caught here and passed on with its type name and text,
 * so it does not unwind into Qt's event loop.
 */
#include "shell/widgets/tpxapplication.h"

#include "additions/widgets/focusframestyle.h"
#include "additions/widgets/popupmenuaccess.h"

#include <cxxabi.h>
#include <typeinfo>

TPXApplication::TPXApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Typarium"));
    setOrganizationName(QStringLiteral("Velmora"));
    setOrganizationDomain(QStringLiteral("velmora.com"));
    setDesktopFileName(QStringLiteral("com.velmora.Typarium"));
    // Every window's scroll bars and tab frames draw on this thread (see BandedStyle).
    setStyle(new BandedStyle);
    PopupMenuAccess::install(*this);
}

bool TPXApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &exception) {
        int status = 0;
        // __cxa_demangle allocates the readable name with malloc, so it is released with free,
        // which also accepts the null of a failed call; the mangled name serves then.
        char *name = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status);
        const QString typeName = QString::fromUtf8(status == 0 && name ? name
                                                                       : typeid(exception).name());
        std::free(name);
        m_exceptions.handleException(typeName, QString::fromUtf8(exception.what()));
    } catch (...) {
        m_exceptions.handleException(QStringLiteral("unknown exception"),
                                     QStringLiteral("unknown"));
    }
    // After an exception the event counts as not handled.
    return false;
}
