// Starts Typarium as the application starts (offscreen, headless questions), imports the
// folder it is given into the library, and saves one PNG of each top-level window:
//   typarium_screenshots OUTPUT_FOLDER FONT_FOLDER
// Run it through the script beside it, which makes the private home and both scales.
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/widgets/toolbar.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/splashwindow.h"
#include "shell/widgets/tpxapplication.h"

#include <QDir>
#include <QIcon>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

void save(QWidget *window, const QString &folder, const QString &name)
{
    const qreal ratio = window->devicePixelRatioF();
    const QString path = QStringLiteral("%1/%2@%3x.png").arg(folder, name).arg(ratio);
    if (!window->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: typarium_screenshots OUTPUT_FOLDER FONT_FOLDER\n");
        return 2;
    }
    qputenv("TYPARIUM_AUTOMATION", "1");
    TPXApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(TYPARIUM_RESOURCES_DIR)
                            + QStringLiteral("/desktop/icons/com.velmora.Typarium-256.png")));
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);

    ApplicationDelegate delegate(app);
    QObject::connect(&delegate, &ApplicationDelegate::splashShown, &delegate, [&] {
        SplashWindow *splash = delegate.splashWindow();
        splash->setStatus(QStringLiteral("Checking Activated Fonts..."));
        save(splash, output, QStringLiteral("splash"));
    });
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&] {
        // The folder is imported into a new set; its fonts are shown once that is done.
        auto *poll = new QTimer(&delegate);
        QObject::connect(poll, &QTimer::timeout, &delegate, [&, poll] {
            if (FontController::sharedController().isWorking())
                return;
            poll->stop();
            MainWindowFrame *window = delegate.mainWindow();
            QTreeView *fonts = window->fontView();
            fonts->setFocus();
            if (fonts->model()->rowCount() > 0)
                fonts->setCurrentIndex(fonts->model()->index(0, 0));
            window->validateAll();
            // The list plain, grouped by families, then with style linking, then with a sheet.
            QTimer::singleShot(200, &delegate, [&, window] {
                save(window, output, QStringLiteral("mainwindow"));
                window->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
                QTimer::singleShot(200, &delegate, [&, window] {
                    save(window, output, QStringLiteral("mainwindow-families"));
                    window->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
                    window->actionNamed(QStringLiteral("toggleGroupOpenTypeFonts:"))->trigger();
                    QTimer::singleShot(200, &delegate, [&, window] {
                        save(window, output, QStringLiteral("mainwindow-linked"));
                        window->actionNamed(QStringLiteral("toggleGroupOpenTypeFonts:"))->trigger();
                        QTreeView *list = window->fontView();
                        list->setFocus();
                        list->selectAll();
                        window->openBatchSheet(0);
                        QTimer::singleShot(200, &delegate, [&, window] {
                            if (QDialog *sheet = window->attachedSheet()) {
                                save(sheet, output, QStringLiteral("batchsheet"));
                                sheet->reject();
                            }
                            window->mainToolbar()->runCustomizationSheet();
                            QTimer::singleShot(200, &delegate, [&, window] {
                                if (QDialog *sheet = window->attachedSheet()) {
                                    save(sheet, output, QStringLiteral("toolbarsheet"));
                                    sheet->reject();
                                }
                                delegate.requestQuit();
                            });
                        });
                    });
                });
            });
        });
        poll->start(100);
    });
    ApplicationDelegate::Options options;
    options.arguments = {QString::fromLocal8Bit(argv[2])};
    options.automation = true;
    return delegate.run(options);
}
