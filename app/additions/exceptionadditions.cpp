/*
 * Turns a name and reason, or an exception, into a report with one line for each stack frame that
 * dladdr() can place. The exception overload takes the name from the dynamic type and the reason
 * from what(), then calls the other one. Offsets of frames inside the running executable are
 * gathered on the way and become the arguments of the closing addr2line command. The stack is
 * taken where the function is called, not where the exception was thrown.
 */
#include "additions/exceptionadditions.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace {

constexpr int kMaxFrames = 1024;

QString demangled(const char *symbol)
{
    int status = 0;
    // __cxa_demangle() allocates the name with malloc(), so free() has to release it. A symbol it
    // cannot decode is returned as it came.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : symbol);
}

QString ownExecutable()
{
    static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}

} // namespace

QString descriptionWithStackTrace(const QString &name, const QString &reason)
{
    QString text = QStringLiteral("Error Name: %1\nError Reason: %2\nStack Trace: ").arg(name, reason);
    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    const QString executable = ownExecutable();
    QStringList ownOffsets;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0)
            continue;
        const QString image = info.dli_fname && *info.dli_fname
                                  ? QString::fromLocal8Bit(info.dli_fname)
                                  : QStringLiteral("UNKNOWN");
        const bool own = !executable.isEmpty()
                         && QFileInfo(image).canonicalFilePath() == executable;
        // Our own symbols are not exported; addr2line names them from the offsets below.
        QString symbol;
        if (own)
            symbol = QStringLiteral("SYMBOLIZE ME!");
        else if (info.dli_sname)
            symbol = demangled(info.dli_sname);
        else
            symbol = QStringLiteral("UNKNOWN");
        const auto address = reinterpret_cast<quintptr>(frames[i]);
        // The offset printed counts from the nearest known symbol, or from the start of the image
        // when there is none.
        const auto nearest = reinterpret_cast<quintptr>(info.dli_saddr ? info.dli_saddr
                                                                        : info.dli_fbase);
        text += QString::asprintf("%18p: ", frames[i]) + symbol + QStringLiteral(" (in ")
                + image + QStringLiteral(") ")
                + QString::number(qulonglong(address - nearest), 16) + QLatin1Char('\n');
        if (own) {
            // These offsets count from the load address instead: a frame at 0x555555556234 in an
            // image loaded at 0x555555554000 gives 0x2234.
            const auto base = reinterpret_cast<quintptr>(info.dli_fbase);
            ownOffsets << QStringLiteral("0x") + QString::number(qulonglong(address - base), 16);
        }
    }
    text += QStringLiteral("\nCommand: addr2line -C -f -e \"%1\" %2\n")
                .arg(executable, ownOffsets.join(QLatin1Char(' ')));
    return text;
}

QString descriptionWithStackTrace(const std::exception &exception)
{
    return descriptionWithStackTrace(demangled(typeid(exception).name()),
                                     QString::fromUtf8(exception.what()));
}
