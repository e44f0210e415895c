// Starts Typarium as the application starts (offscreen, headless questions), imports the
// folder it is given into the library, and saves one PNG of each top-level window:
//   typarium_screenshots OUTPUT_FOLDER FONT_FOLDER
// Run it through the script beside it, which makes the private home and both scales.
#include "activation/fontcontroller.h"
#include "browser/applicationseteditor.h"
#include "browser/librarycontroller.h"
#include "browser/minicontroller.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/applicationseteditorwindow.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/toolbar.h"
#include "shell/appcontroller.h"
#include "shell/preferencescontroller.h"
#include "shell/widgets/aboutwindow.h"
#include "shell/widgets/backupsheet.h"
#include "shell/widgets/feedbackwindow.h"
#include "shell/widgets/preferenceswindow.h"
#include "shell/setupassistant.h"
#include "shell/widgets/setupassistantwindow.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/splashwindow.h"
#include "shell/widgets/tpxapplication.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/charactertoolbox.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/inspectwindows.h"
#include "inspect/widgets/quickpreviewwindow.h"
#include "inspect/widgets/slideshowwindow.h"
#include "library/font.h"
#include "shell/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>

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

template<typename Window>
Window *topLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The inspection windows for the selected fonts: each information tab, the pane, the
// slideshow, the toolbox and the quick preview.
void saveInspectionWindows(MainWindowFrame *frame, const QString &output)
{
    auto *windows = frame->findChild<InspectWindows *>();
    const FontList fonts = windows ? windows->selectedFaces() : FontList();
    if (fonts.isEmpty())
        return;
    frame->actionNamed(QStringLiteral("fontGetInfo:"))->trigger();
    if (InfoWindow *info = topLevel<InfoWindow>()) {
        const QStringList tabs{QStringLiteral("summary"), QStringLiteral("characters"),
                               QStringLiteral("detailedPreview"), QStringLiteral("kerning")};
        for (const QString &tab : tabs) {
            info->selectTab(tab);
            save(info, output, QStringLiteral("info-") + tab);
        }
    }
    InformationPane pane(UserDefaults::standardUserDefaults());
    pane.resize(260, 460);
    pane.showInfoForItems({fonts.first()});
    save(&pane, output, QStringLiteral("informationpane"));
    frame->actionNamed(QStringLiteral("showSlideShow:"))->trigger();
    if (SlideshowWindow *slideshow = topLevel<SlideshowWindow>())
        save(slideshow, output, QStringLiteral("slideshow"));
    CharacterToolbox toolbox;
    toolbox.setFonts(fonts);
    toolbox.show();
    while (toolbox.isScanning())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    save(&toolbox, output, QStringLiteral("charactertoolbox"));
    QuickPreviewController::shared().showForPaths({fonts.first()->path()});
    if (QuickPreviewWindow *preview = topLevel<QuickPreviewWindow>())
        save(preview, output, QStringLiteral("quickpreview"));
}

// Every page of the setup assistant, as a first start shows it. The window is never closed:
// closing it would cancel the set-up and discard the library.
void saveSetupAssistant(const QString &output)
{
    SetupAssistantWindow window({QStringLiteral("/usr/share/fonts")});
    window.startAssistant();
    for (SetupAssistantPage *page : window.assistant().pages()) {
        window.assistant().switchToSubView(page);
        QApplication::processEvents();
        save(&window, output, QStringLiteral("assistant-") + page->title().toLower().replace(u' ', u'-'));
    }
    window.hide();
    AppController::sharedController().setSetupIsRunning(false); // the library stays
}

// The inspection windows, the shell's own windows, the mini window and the application-set
// editor; then the application quits.
void saveOtherWindows(ApplicationDelegate &delegate, MainWindowFrame *main, const QString &output)
{
    saveInspectionWindows(main, output);
    {
        AboutWindow about(main);
        about.show();
        save(&about, output, QStringLiteral("about"));
        FeedbackWindow feedback(main);
        feedback.show();
        save(&feedback, output, QStringLiteral("feedback"));
        BackupSheet backup(main);
        backup.show();
        save(&backup, output, QStringLiteral("backup"));
        PreferencesController &controller = PreferencesController::sharedController();
        PreferencesWindow preferences(controller, main);
        preferences.show();
        for (const Preferences::PaneInfo &pane : Preferences::panes()) {
            if (!controller.showPane(pane.pane))
                continue;
            QApplication::processEvents();
            save(&preferences, output, QStringLiteral("preferences-") + pane.identifier.toLower().remove(u' '));
        }
        controller.showPane(Preferences::Pane::General);
    }
    saveSetupAssistant(output);
    auto *list = qobject_cast<LibraryController *>(main->fontView()->model());
    auto *sources = qobject_cast<SourcesController *>(main->sourceView()->model());
    if (!list || !sources) {
        delegate.requestQuit();
        return;
    }
    auto *mini = new MiniController(sources, list, &delegate);
    auto *miniWindow = new MiniWindow(mini, list, main);
    miniWindow->show();
    auto *editor = new ApplicationSetEditor(sources, &delegate);
    auto *editorWindow = new ApplicationSetEditorWindow(editor, main);
    editor->runWithSourceItem(nullptr);
    QTimer::singleShot(1000, &delegate, [&delegate, miniWindow, editorWindow, output] {
        save(miniWindow, output, QStringLiteral("miniwindow"));
        save(editorWindow, output, QStringLiteral("applicationseteditor"));
        delegate.requestQuit();
    });
}

// The preview area below and beside the list, the export sheet, and the conflicts view;
// then the other windows.
void saveMainWindowParts(ApplicationDelegate &delegate, MainWindowFrame *window, const QString &output)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QTreeView *list = window->fontView();
    list->setFocus();
    if (list->model()->rowCount() > 0) {
        list->clearSelection();
        list->setCurrentIndex(list->model()->index(0, 0));
    }
    defaults.setInteger(1, QStringLiteral("previewVisible"));
    window->changePreviewType(true);
    QTimer::singleShot(800, &delegate, [&delegate, window, output, list] {
        save(window, output, QStringLiteral("mainwindow-preview"));
        UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("previewVisible"));
        window->changePreviewType(true);
        QTimer::singleShot(800, &delegate, [&delegate, window, output, list] {
            save(window, output, QStringLiteral("mainwindow-preview-beside"));
            UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("previewVisible"));
            window->changePreviewType(true);
            list->setFocus();
            window->fontExport();
            QTimer::singleShot(200, &delegate, [&delegate, window, output] {
                if (QDialog *sheet = window->attachedSheet()) {
                    save(sheet, output, QStringLiteral("exportsheet"));
                    sheet->reject();
                }
                auto *sources = qobject_cast<SourcesController *>(window->sourceView()->model());
                if (sources)
                    window->sourceView()->setCurrentIndex(sources->indexForItem(sources->conflictSet().get()));
                QTimer::singleShot(1500, &delegate, [&delegate, window, output, sources] {
                    save(window, output, QStringLiteral("mainwindow-conflicts"));
                    if (sources)
                        window->sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
                    saveOtherWindows(delegate, window, output);
                });
            });
        });
    });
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
                                saveMainWindowParts(delegate, window, output);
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
