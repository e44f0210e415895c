#include "shell/widgets/processentry.h"

#include "platform/fontconfigwarmup.h"
#include "platform/threadstart.h"
#include "shell/errorreports.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/tpxapplication.h"
#include "shell/widgets/webpreviewloader.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

namespace ProcessEntry {

int run(int argc, char **argv, const char *version, const std::function<void(ApplicationDelegate &)> &started)
{
    // The restart helper needs no display and no library: it only waits and starts again.
    if (argc == 3 && std::strcmp(argv[1], Relauncher::kOption) == 0)
        return Relauncher::runHelper(std::atoll(argv[2]),
                                     QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());

    // Before the first thread: the display's GL context alone starts a thread or two a core.
    Threads::keepMallocArenasFew(Threads::fitMallocArenasToAddressLimit());
    // fontconfig's scan of the font folders is the longest step of a first start: it begins
    // before the application object, which takes a while to reach the display, and runs
    // beside the rest. Not when the command line only asks for the help or the version, which
    // end the process at once, never in the middle of writing a cache.
    const auto endsAtOnce = [argc, argv] {
        for (int i = 1; i < argc; ++i)
            for (const char *option : {"-h", "--help", "--help-all", "-?", "-v", "--version"})
                if (std::strcmp(argv[i], option) == 0)
                    return true;
        return false;
    };
    if (!endsAtOnce())
        FontconfigWarmup::start();
    TPXApplication app(argc, argv);
    app.setApplicationVersion(QString::fromLatin1(version));
    Threads::keepQtPoolThreadsUnderAddressLimit();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Organize, preview and activate your fonts."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption optimize(
        QStringLiteral("optimize-database"),
        QStringLiteral("Compact the library database while starting."));
    parser.addOption(optimize);
    const QCommandLineOption hidden(
        QStringLiteral("hidden"),
        QStringLiteral("Start without showing the main window."));
    parser.addOption(hidden);
    const QCommandLineOption webPreview(
        QStringLiteral("web-preview"),
        QStringLiteral("Open the web address in Typarium's web preview."), QStringLiteral("address"));
    parser.addOption(webPreview);
    const QCommandLineOption copiedWebPreview(
        QStringLiteral("web-preview-copied"),
        QStringLiteral("Open the copied web address in Typarium's web preview."));
    parser.addOption(copiedWebPreview);
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Font files, folders or tpx: addresses to open."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);
    // Begun above unless the command line seemed to end the process; it did not.
    FontconfigWarmup::start();

    ApplicationDelegate::Options options;
    options.arguments = parser.positionalArguments();
    options.optimizeDatabase = parser.isSet(optimize);
    options.hidden = parser.isSet(hidden);
    if (parser.isSet(webPreview))
        options.webPreview = parser.value(webPreview);
    else if (parser.isSet(copiedWebPreview))
        options.webPreview = QString();
    options.automation = qEnvironmentVariableIsSet("TYPARIUM_AUTOMATION");
    ApplicationDelegate delegate(app);
    delegate.setWebPreview(WebPreviewLoader::attach);
    if (started)
        started(delegate);
    const int status = delegate.run(options);
    // A start that ends early (another instance answered) leaves no cache half written.
    FontconfigWarmup::wait();
    return status;
}

} // namespace ProcessEntry
