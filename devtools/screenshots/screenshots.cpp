// Starts Typarium as the application starts (offscreen, headless questions), imports the
// folder it is given into the library, and saves one PNG of each top-level window:
//   typarium_screenshots OUTPUT_FOLDER FONT_FOLDER
// Run it through the script beside it, which makes the private home and both scales.
#include "activation/fontcontroller.h"
#include "activation/widgets/fontrequestwindow.h"
#include "browser/applicationseteditor.h"
#include "browser/librarycontroller.h"
#include "browser/minicontroller.h"
#include "browser/sourcescontroller.h"
#include "sets/widgets/applicationseteditorwindow.h"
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
#include "inspect/infoheader.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/smallinfotopview.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/previewtextdialog.h"
#include "inspect/previewtextchoice.h"
#include "inspect/widgets/inspectwindows.h"
#include "inspect/widgets/quickpreviewwindow.h"
#include "inspect/widgets/slideshowwindow.h"
#include "shell/widgets/keyboardviewerwindow.h"
#include "fontfile/purefontcontroller.h"
#include "library/font.h"
#include "print/widgets/pageconfigview.h"
#include "print/widgets/pageselector.h"
#include "additions/widgets/pagecontrols.h"
#include "print/widgets/printwindow.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "sets/widgets/configurationimportsheet.h"
#include "sets/widgets/classificationoutlines.h"
#include "sets/widgets/setscommands.h"
#include "sets/widgets/smartseteditor.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storefontinfo.h"
#include "store/storeitems.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/storesession.h"
#include "library/prompt.h"
#include "store/storeaccountassistant.h"
#include "store/storecartcontroller.h"
#include "store/widgets/storeaccountassistantwindow.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storecharactersetinfowindow.h"
#include "store/widgets/storewindow.h"
#include "documents/documentfontscontroller.h"
#include "documents/widgets/documentfontswindow.h"
#include "store/storecontroller.h"
#include "additions/userdefaults.h"
#include "webpreview/widgets/sitecontroller.h"
#include "webpreview/widgets/webpreviewcontroller.h"
#include "webpreview/widgets/webpreviewinstall.h"
#include "updaterwindow.h"

#include "additions/keychainstores.h"

#include <QCheckBox>
#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QToolButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QComboBox>
#include <QComboBox>
#include <QTabWidget>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QListView>
#include <QLineEdit>
#include <QProcess>
#include <QListWidget>
#include <QTcpServer>
#include <QTreeWidget>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QPushButton>
#include <QWebEnginePage>

#include <cstdio>

#include "server/admin/widgets/licenseinfosheet.h"
#include "server/shared/vlmapobject.h"
#include "server/admin/widgets/licenseview.h"
#include "server/admin/widgets/serveradminwindow.h"
#include "server/admin/widgets/sourcerightssheet.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "server/session/widgets/uploadsheets.h"
#include "../../tests/peers/fontserver/fontserverpeer.h"
#include "../../tests/peers/store/storeresources.h"
#include "../../tests/peers/store/storeservice.h"
#include "../../tests/peers/fontserver/adminhandlers.h"
#include "server/admin/vladmintransport.h"
#include "server/admin/widgets/adminconsolewindow.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

namespace {

// Holds the font folder for the steps that run long after main() has read its arguments. The
// static inside the function is made on first use and handed out by reference, so main() assigns
// through the call; saveOtherWindows() reads it for the print window and the web preview.
QString &fontFolder()
{
    static QString folder;
    return folder;
}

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
    // The first visible window of the type wins. Hidden ones are passed over, because a window
    // that was closed or not yet shown can still be in Qt's list. With no match the result is
    // null, so callers have to test it.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The web preview with a local page whose headline and first paragraph got library fonts.
void saveWebPreview(ApplicationDelegate &delegate, SourcesController *sources, const QString &output,
                    const QString &fontFolder)
{
    // Static, because the page is still being served from this folder after the function has
    // returned; a local object would delete the folder at that moment.
    static QTemporaryDir folder;
    const QString pagePath = folder.filePath(QStringLiteral("specimen.html"));
    QFile page(pagePath);
    if (page.open(QIODevice::WriteOnly))
        page.write("<!DOCTYPE html><html><head><title>Specimen</title><style>"
                   "body { font-family: serif; margin: 32px 40px; color: #222; background: #fbfaf7; }"
                   "h1 { font-size: 44px; margin: 0 0 16px; } p { font-size: 18px; line-height: 150%; max-width: 34em; }"
                   ".note { color: #7a5b2e; }</style></head><body>"
                   "<h1 class=\"headline\">A Specimen of Type</h1>"
                   "<p class=\"intro\">Typography exists to honour content. The quick brown fox jumps over "
                   "the lazy dog; pack my box with five dozen liquor jugs.</p>"
                   "<p class=\"note\">Sphinx of black quartz, judge my vow. 0123456789</p></body></html>");
    page.close();
    // The preview loads web addresses only: a loopback server hands the page out.
    QTcpServer probe;
    // Listening without a port number lets the system choose a free one. The probe then gives the
    // port up, so that the Python server started below can bind to it.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    // A child of the delegate, so it outlives this function and goes when the delegate goes.
    auto *server = new QProcess(&delegate);
    server->start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                               QString::number(port), QStringLiteral("--bind"),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                               folder.path()});
    // Covers the ways out that don't reach the last timer step, such as the early return below.
    // The destroyed signal comes before the delegate's children are deleted, so the process object
    // is still there to be killed.
    QObject::connect(&delegate, &QObject::destroyed, server, [server] { server->kill(); });
    // The Python process needs a moment before it listens. A refused connection returns at once,
    // hence the sleep between attempts. With up to 100 ms of waiting and 100 ms of sleep each,
    // fifty attempts last about ten seconds at most; after that the code goes on without a
    // connection.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            break;
        QThread::msleep(100);
    }
    // The page's address becomes the one entry of the preview's history before the shared
    // controller is asked for. No other line here gives the preview an address, so this has to
    // stay ahead of the call below.
    UserDefaults::standardUserDefaults().setObject(
        QVariantList{QStringLiteral("http://127.0.0.1:%1/specimen.html").arg(port)},
        QStringLiteral("WebPreviewURLHistory"));
    WebPreviewController *preview = WebPreviewController::sharedController(sources);
    // Without a preview there is nothing left to wait for. This function is the last step of the
    // run, so it has to ask for the quit itself or the event loop would go on turning.
    if (!preview) {
        delegate.requestQuit();
        return;
    }
    preview->showWindow();
    if (preview->fonts().isEmpty()) {
        // Without a library the folder's faces are listed as read.
        static FontContainerList containers; // faces only point to their containers
        FontList faces;
        for (const QFileInfo &file : QDir(fontFolder).entryInfoList(QDir::Files, QDir::Name))
            if (auto pure = PureFontController::sharedController().pureContainerForPath(file.filePath().toStdString())) {
                containers.append(FontContainer::containerWithPureContainer(*pure, false, false));
                faces.append(containers.constLast()->fonts());
            }
        preview->setSourceFonts(faces);
    }
    // The rest runs from a timer, because the page loads and answers through the event loop. The
    // ticks are 250 ms apart, so step 10 comes after 2.5 seconds and step 30 after 7.5.
    auto *steps = new QTimer(&delegate);
    // The counter is shared because the lambda outlives this function and its own copies are
    // constant; through the pointer the number can still go up.
    auto step = std::make_shared<int>(0);
    QObject::connect(steps, &QTimer::timeout, &delegate, [&delegate, preview, steps, step, server, output] {
        ++*step;
        // The headline is selected first and gets its font at step 14, a second later, which
        // leaves the page time to report the selection. The intro paragraph follows in the same
        // way at steps 18 and 22.
        if (*step == 10)
            preview->siteController()->call(QStringLiteral("TPX_FUNCTION_selectNodesForCssSelector"),
                                            {QStringLiteral("headline")});
        if (*step == 14)
            preview->applyFontInRow(std::min<int>(1, preview->fonts().size() - 1));
        if (*step == 18)
            preview->siteController()->call(QStringLiteral("TPX_FUNCTION_selectNodesForCssSelector"),
                                            {QStringLiteral("intro")});
        if (*step == 22)
            preview->applyFontInRow(0);
        if (*step == 30) {
            // The timer stops before the picture is taken, so no further tick comes in while the
            // server is being waited for. The server gets two seconds to end, then the application
            // quits.
            steps->stop();
            save(preview, output, QStringLiteral("webpreview"));
            server->kill();
            server->waitForFinished(2000);
            delegate.requestQuit();
        }
    });
    steps->start(250);
}

// The inspection windows for the selected fonts: each information tab, the pane, the
// slideshow, the toolbox and the quick preview.
void saveInspectionWindows(MainWindowFrame *frame, const QString &output)
{
    // The inspection part is found among the frame's children. If it is absent, or nothing is
    // selected in the list, the face list is empty and the function leaves before fonts.first() is
    // used.
    auto *windows = frame->findChild<InspectWindows *>();
    const FontList fonts = windows ? windows->selectedFaces() : FontList();
    if (fonts.isEmpty()) {
        std::fprintf(stderr, "no font selected for the information window\n");
        return;
    }
    // Triggering a disabled action does nothing, so the actions' states are brought up to date
    // with the selection first.
    frame->validateAll();
    frame->actionNamed(QStringLiteral("fontGetInfo:"))->trigger();
    // It opens from the event loop.
    InfoWindow *info = nullptr;
    QElapsedTimer waited;
    waited.start();
    // The window is looked up again after each turn of the events, and the assignment inside the
    // condition keeps the result. The loop ends when the window is found or five seconds have
    // gone, in which case the pointer is still null.
    while (waited.elapsed() < 5000 && !(info = topLevel<InfoWindow>())) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    if (!info)
        std::fprintf(stderr, "the information window did not open\n");
    if (info) {
        // The identifiers serve twice, to select the tab and to name its picture, so "kerning"
        // ends up in info-kerning.
        const QStringList tabs{QStringLiteral("summary"), QStringLiteral("characters"),
                               QStringLiteral("detailedPreview"), QStringLiteral("kerning")};
        for (const QString &tab : tabs) {
            info->selectTab(tab);
            save(info, output, QStringLiteral("info-") + tab);
        }
        info->selectTab(QStringLiteral("characters"));
        info->characterPanelTabs()->setCurrentIndex(1);
        save(info, output, QStringLiteral("info-characters-collections"));
        // The dialog is declared after the choice it is given, so it is destroyed first and the
        // choice stays valid for as long as the dialog exists.
        PreviewTextChoice choice(UserDefaults::standardUserDefaults());
        PreviewTextDialog sheet(choice, info);
        sheet.sourceButton(PreviewTextChoice::DummyText)->click();
        sheet.show();
        save(&sheet, output, QStringLiteral("info-previewtext"));
    }
    // This pane stands on its own, outside the main window, and is not shown. Grabbing a widget
    // renders it all the same, at the size set here.
    InformationPane pane(UserDefaults::standardUserDefaults());
    pane.resize(260, 460);
    pane.showInfoForItems({fonts.first()});
    save(&pane, output, QStringLiteral("informationpane"));
    if (fonts.size() > 1) {
        pane.showInfoForItems(fonts);
        save(&pane, output, QStringLiteral("informationpane-multiple"));
    }
    {
        // Several faces, then one fewer: the counts in the titles and the names change in place.
        const FontList all = FontController::sharedController().allFonts();
        // Needs four faces. Going from four to three without clearing in between makes the pane
        // update what it already shows, which is the case this picture is for.
        if (all.size() > 3) {
            pane.showInfoForItems(all.mid(0, 4));
            pane.showInfoForItems(all.mid(0, 3));
            save(&pane, output, QStringLiteral("informationpane-fewer"));
        }
    }
    // A damaged face says why; a face whose file is gone also offers to look for it (its file
    // answered missing as the list would answer it).
    for (const FontPtr &font : FontController::sharedController().allFonts())
        if (font->_isBroken()) {
            // The empty list clears the pane first, so the damaged face is set up from nothing.
            // The break keeps the picture to the first damaged face; a later one would overwrite
            // it under the same name.
            pane.showInfoForItems({});
            pane.showInfoForItems({font});
            save(&pane, output, QStringLiteral("informationpane-damaged"));
            break;
        }
    {
        // The font file itself is left alone. The pane's question about files is answered here
        // instead: this one path counts as missing and others as present. Without a container the
        // path is empty.
        const QString gone = fonts.first()->container() ? fonts.first()->container()->path() : QString();
        // An empty handler is enough, since nothing in this run presses the button.
        pane.setRelocateMovedFonts([] {});
        pane.setFileAnswers([gone](const QString &path) { return path != gone; });
        pane.showInfoForItems({});
        pane.showInfoForItems({fonts.first()});
        save(&pane, output, QStringLiteral("informationpane-missing"));
        // Both hooks are taken out again, because the same pane is used for the label picture
        // below and must not go on treating the file as missing.
        pane.setFileAnswers({});
        pane.setRelocateMovedFonts({});
    }
    {
        // The header tinted with a label colour, and with the mark of several labels.
        const int label = fonts.first()->labelColorID();
        fonts.first()->setLabelColorID(2);
        pane.showInfoForItems({});
        pane.showInfoForItems({fonts.first()});
        save(&pane, output, QStringLiteral("informationpane-label"));
        fonts.first()->setLabelColorID(label);
        SmallInfoTopView header;
        // A lone widget gets no size from a layout, so it takes the pane's width of 260 and its
        // own preferred height.
        header.resize(260, header.sizeHint().height());
        header.setContent(InfoHeader::forFont(*fonts.first()));
        header.setLabelColor(LabelColor::mixedLabelMarker());
        header.show();
        save(&header, output, QStringLiteral("informationheader-severallabels"));
    }
    frame->actionNamed(QStringLiteral("showSlideShow:"))->trigger();
    if (SlideshowWindow *slideshow = topLevel<SlideshowWindow>())
        save(slideshow, output, QStringLiteral("slideshow"));
    CharacterToolbox toolbox;
    toolbox.setFonts(fonts);
    toolbox.show();
    // The toolbox scans its fonts while events turn, in slices of up to 50 ms. The loop lasts as
    // long as the scan does; a picture taken earlier would show it half done. One more turn
    // follows so that the last results can be painted.
    while (toolbox.isScanning())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    save(&toolbox, output, QStringLiteral("charactertoolbox"));
    // Goes through the shared controller by file path, then looks for the window it opened. If
    // none is visible the picture is left out.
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
        // The pages are switched to directly instead of through the assistant's own steps, so no
        // input is needed to get from one to the next.
        window.assistant().switchToSubView(page);
        QApplication::processEvents();
        // Titles turn into lower case with hyphens for spaces, so a page titled "First Steps"
        // would be saved as assistant-first-steps.
        save(&window, output, QStringLiteral("assistant-") + page->title().toLower().replace(u' ', u'-'));
    }
    window.hide();
    AppController::sharedController().setSetupIsRunning(false); // the library stays
}

// The smart-set editor with a list row, the classification panel and the font request
// window with two pending requests.
void saveSetsWindows(MainWindowFrame *frame, const QString &output)
{
    // The editor opens as a sheet of the frame. The cast below leaves the picture out if another
    // sheet, or none, is attached.
    frame->actionNamed(QStringLiteral("addNewSmartGroup:"))->trigger();
    if (auto *editor = qobject_cast<SmartSetEditor *>(frame->attachedSheet())) {
        CriteriaRow *row = editor->addRowAfter(editor->rows().first());
        // The entry is found by its data value instead of its position, so the choice doesn't
        // depend on the order of the box.
        const int usage = row->baseBox()->findData(1000);
        row->baseBox()->setCurrentIndex(usage);
        // Setting the index from code doesn't emit activated, which Qt sends for a choice by the
        // user. It is sent by hand so the row reacts as it would to a click.
        emit row->baseBox()->activated(usage);
        QApplication::processEvents();
        save(editor, output, QStringLiteral("smartseteditor"));
        // Rejecting closes the sheet as a cancel would, so the frame has no sheet attached when
        // the next step starts.
        editor->reject();
    }
    // The panel for the first face, as "Classify..." shows it for the list's selection.
    auto *commands = frame->findChild<SetsCommands *>();
    // mid(0, 1) gives an empty list for an empty library, where first() would not be allowed.
    if (commands)
        commands->showClassificationPanel(FontController::sharedController().allFonts().mid(0, 1));
    if (commands && commands->classificationPanel()) {
        save(commands->classificationPanel(), output, QStringLiteral("classification"));
        commands->classificationPanel()->hide();
    }
    // This is the application's shared window and not a copy made for the picture, which is why
    // the made-up requests have to be cleared again below.
    FontRequestController *requests = FontRequestWindow::sharedWindow().controller();
    for (const char *app : {"Writer", "Slides"}) {
        // The two requests differ in their program and path but ask for the same face. "Writer"
        // gets the path /usr/bin/writer.
        auto infos = std::make_shared<FontQueryController::RequestInfos>();
        infos->app = QString::fromLatin1(app);
        infos->path = QStringLiteral("/usr/bin/") + infos->app.toLower();
        infos->psName = QStringLiteral("Garamond-Italic");
        requests->addNewRequest(infos);
    }
    QApplication::processEvents();
    save(&FontRequestWindow::sharedWindow(), output, QStringLiteral("fontrequest"));
    // Ignored once, all together: nothing stays behind.
    requests->forward();
    // The flag is set between the two calls, so the second forward() is the one that runs with it
    // and covers what is still waiting.
    requests->setApplyToAll(true);
    requests->forward();
}

// Waits, with the events turning, until the condition holds or ten seconds have gone.
bool turnUntil(const std::function<bool()> &condition)
{
    // The condition is tested before the events turn, so one that already holds returns at once.
    // It is tested once more at the end, so success in the very last turn still counts and a
    // timeout returns false.
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// The shopping cart where the user sees it, in the main window with its source item chosen:
// the fonts a loopback store holds for a customer who signed in before. Then its checkout
// sheet on each of its views, the voucher window and the account assistant's pages, with a
// made-up customer.
void saveStoreCartWindows(MainWindowFrame *main, const QString &output)
{
    // The objects of the loopback store live on this function's stack, while the cart, the sign-in
    // and the keychain are shared by the whole application. Before the function returns, the
    // shared parts have to let go of the local ones; the steps at the end do that in order.
    StoreCartController &cart = StoreCartController::sharedController();
    // Builds one weight as the store's reply nests it: a name, and a list of materials with
    // number, price, format and licence. The licence "D" refers to the entry with that id in the
    // cart reply below.
    const auto weight = [](const char *name, const char *number, const char *price) {
        return QVariantMap{{"name", name},
                           {"materials", QVariantList{QVariantMap{{"materialnr", number}, {"price", price},
                                                                  {"format", "OpenType"}, {"license", "D"},
                                                                  {"licensecount", "1"}}}}};
    };
    // The cart count of 3 matches the three weights sent below: two of Vellum Serif and one of
    // Quarry Sans. It has to change along with them.
    const QVariantMap status{{"code", "0"}, {"currency", "EUR"}, {"vatfactor", "1.19"}, {"cartcount", "3"}};
    StoreService store;
    // Built from the store's address, so the store must exist first. Being declared later, it is
    // also destroyed first.
    StoreResources resources(store.url());
    // The first argument is the request code that a reply belongs to. Of the three, one carries
    // just the status, one a login key, and one the cart with its families, licence text and
    // voucher.
    store.setReply(0, {{"status", status}});
    store.setReply(2, {{"status", status}, {"login", QVariantMap{{"key", "K3Y"}}}});
    store.setReply(
        10, {{"status", status},
             {"families", QVariantList{QVariantMap{{"name", "Vellum Serif"},
                                                   {"weights", QVariantList{weight("Vellum Serif Regular", "101", "39.00"),
                                                                            weight("Vellum Serif Italic", "102", "39.00")}}},
                                       QVariantMap{{"name", "Quarry Sans"},
                                                   {"weights", QVariantList{weight("Quarry Sans Bold", "230", "49.50")}}}}},
             {"licenses", QVariantList{QVariantMap{{"id", "D"}, {"name", "Desktop Licence"},
                                                   {"content", "Install on up to five computers of one studio."}}}},
             {"voucherused", true}, {"vouchercode", "SPRING26"}, {"vouchermsg", "10% off every family"}});
    InMemoryKeychainStore keychain;
    // The keychain is swapped for one in memory before a password is written, so the user's own
    // keychain is not touched. The application now points at a local object, so both ways out of
    // this function set the store back to null.
    Keychain::setStore(&keychain);
    // The e-mail preference and the password together stand for a customer who signed in earlier.
    // Both are in place before the cart is opened.
    UserDefaults::standardUserDefaults().setString(QStringLiteral("ada@example.com"),
                                                   StoreSignInController::emailPreference());
    Keychain::putPasswordInKeychainForEmail(QStringLiteral("ada@example.com"), QStringLiteral("made-up"));
    // The mini window had taken the main window's place.
    main->show();
    // The frame is shown, activated and its actions validated before the cart action is triggered,
    // because a disabled action would ignore the trigger.
    main->activateWindow();
    QApplication::processEvents();
    main->validateAll();
    QAction *showCart = main->actionNamed(QStringLiteral("storeCartShow:"));
    showCart->trigger();
    StoreCartWindow *window = nullptr;
    // An open window is not enough. The list also has to hold at least two rows and the cart must
    // have finished loading; the second row is selected below and needs them.
    if (!turnUntil([&] {
            window = StoreCommands::cartWindow();
            return window && window->isVisible() && window->cartList()->model()->rowCount() > 1
                   && !cart.loading();
        })) {
        QStringList asked;
        // Lists the requests that reached the loopback store, as code and method, to show how far
        // the exchange came. The three numbers after them say whether the window exists, whether
        // it is visible and how many rows it has, with -1 when there is no window.
        for (const StoreService::Request &request : store.requests())
            asked << QString::number(request.code()) + QString::fromLatin1(request.method);
        std::fprintf(stderr, "the cart did not show in the main window (%s; %d %d %d)\n", qPrintable(asked.join(' ')),
                     window != nullptr, window && window->isVisible(), window ? window->cartList()->model()->rowCount() : -1);
        // The local keychain goes with this return, so the application must stop pointing at it
        // first.
        Keychain::setStore(nullptr);
        return;
    }
    // Row 1 exists here, because the wait above succeeded only with more than one row.
    window->cartList()->setCurrentIndex(window->cartList()->model()->index(1, 0));
    QApplication::processEvents();
    save(main, output, QStringLiteral("store-cart"));

    // The checkout's answers are handed over directly: the terms, the countries and the customer's
    // account. The nation code 276 of the address matches the one country in the list. The sheet
    // is looked up after the events have turned.
    cart.applyCheckOutReplies(
        QStringLiteral("Terms of business."), {{"276", "Germany"}},
        {{"vorname", "Ada"}, {"name", "Lovelace"}, {"company", "Lovelace Type"},
         {"adresse", QVariantMap{{"strasse1", "Hauptstrasse 1"}, {"zip", "10115"}, {"ort", "Berlin"},
                                 {"nationcode", "276"}}}});
    QApplication::processEvents();
    if (StoreCheckOutSheet *sheet = window->checkOutSheet()) {
        save(sheet, output, QStringLiteral("store-checkout-overview"));
        // Moves from the overview to the card page.
        cart.continueClicked();
        // A single letter and four digits are too little on purpose, so that the page shows its
        // marks for incomplete fields.
        sheet->firstNameField()->setText(QStringLiteral("A"));
        sheet->numberField()->setText(QStringLiteral("4111"));
        // Filling a field from code doesn't emit textEdited, which Qt keeps for typing. It is sent
        // by hand, so the page checks the new number; the complete number below needs the same.
        emit sheet->numberField()->textEdited(sheet->numberField()->text());
        QApplication::processEvents();
        save(sheet, output, QStringLiteral("store-checkout-card-marks"));
        sheet->firstNameField()->setText(QStringLiteral("Ada"));
        sheet->lastNameField()->setText(QStringLiteral("Lovelace"));
        // The complete entries go in before the next step, since continuing takes the sheet on to
        // its summary.
        sheet->numberField()->setText(QStringLiteral("4111111111111111"));
        sheet->codeField()->setText(QStringLiteral("737"));
        sheet->yearBox()->setCurrentIndex(2);
        emit sheet->numberField()->textEdited(sheet->numberField()->text());
        QApplication::processEvents();
        save(sheet, output, QStringLiteral("store-checkout-card"));
        cart.continueClicked();
        sheet->termsBox()->setChecked(true);
        QApplication::processEvents();
        save(sheet, output, QStringLiteral("store-checkout-summary"));
        // Ends the checkout, so the voucher window below is shown without a checkout running on
        // the same cart.
        cart.cancelCheckOut();
    }
    StoreVoucherWindow voucher(cart, main);
    voucher.show();
    QApplication::processEvents();
    save(&voucher, output, QStringLiteral("store-voucher"));
    voucher.hide();

    const QVariantMap countries{{"276", "Germany"}, {"840", "United States"}, {"250", "France"}};
    // Lives on the heap and is deleted by hand below, before the sign-off. The country list comes
    // from here, so the codes used in the forms, 840 and 276, have to be among its keys.
    auto *assistant = new StoreAccountAssistantWindow(new StoreAccountAssistant({{"countrylist", countries}}), main);
    assistant->show();
    QApplication::processEvents();
    save(assistant, output, QStringLiteral("store-account-intro"));
    // Leaves the introduction for the address page.
    assistant->assistant().goNext();
    // The first form lacks street, city and zip and has a one-letter name, so the step forward is
    // refused and the address page shows what is missing.
    StoreAccountAssistant::Form form;
    form.firstName = QStringLiteral("A");
    form.lastName = QStringLiteral("Lovelace");
    form.country = 840;
    form.state = QStringLiteral("Ohio");
    assistant->assistant().setForm(form);
    // The page's "Missing Input" alert is answered quietly.
    Prompt quiet;
    // The current prompt is remembered before it is replaced. The quiet one is a local object, so
    // the old prompt goes back straight after the call that raises the alert.
    Prompt *shown = &Prompt::current();
    Prompt::setCurrent(&quiet);
    assistant->assistant().goNext();
    Prompt::setCurrent(shown);
    QApplication::processEvents();
    save(assistant, output, QStringLiteral("store-account-address"));
    // Fills in what was missing, in the same form object, so the second attempt passes from the
    // address to the phone page.
    form.firstName = QStringLiteral("Ada");
    form.company = QStringLiteral("Lovelace Type");
    form.street = QStringLiteral("1 Elm Street");
    form.city = QStringLiteral("Columbus");
    form.zip = QStringLiteral("43004");
    form.country = 276;
    assistant->assistant().setForm(form);
    assistant->assistant().goNext();
    QApplication::processEvents();
    save(assistant, output, QStringLiteral("store-account-phone"));
    assistant->assistant().goNext();
    QApplication::processEvents();
    save(assistant, output, QStringLiteral("store-account-login"));
    delete assistant;
    // The library again, and nobody signed in, before the loopback store goes.
    if (auto *sources = qobject_cast<SourcesController *>(main->sourceView()->model()))
        main->sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
    // The sign-off and the turn of the events come while the keychain and the store still exist.
    // The keychain is detached last, just before the local objects are destroyed.
    StoreSignInController::sharedController().signOff();
    QApplication::processEvents();
    Keychain::setStore(nullptr);
}

// The store's sign-in sheet, order history and downloads, with made-up orders.
void saveStoreWindows(MainWindowFrame *main, const QString &output)
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    signIn.setEmail(QStringLiteral("ada@example.com"));
    // The sheet is a local object with the main window as parent. It leaves its parent when it is
    // destroyed at the end of the function, so nothing deletes it twice.
    StoreSignInSheet sheet(signIn, main);
    sheet.show();
    save(&sheet, output, QStringLiteral("store-signin"));
    sheet.hide();

    StoreOrderHistoryController &history = StoreOrderHistoryController::sharedController();
    StoreOrderHistoryWindow orders(history, main);
    orders.show();
    const QVariantList articles{
        QVariantMap{{"name", "Vellum Serif Regular"}, {"materialnr", "101"}, {"format", "OT"}, {"licensecount", "1"}},
        QVariantMap{{"name", "Vellum Serif Italic"}, {"materialnr", "102"}, {"format", "OT"}, {"licensecount", "1"}}};
    // Two orders show the two cases: a paid one with two articles and an unpaid one with a single
    // article for three licences. The dates are given in seconds, as text. The model belongs to
    // the shared controller, so it is filled in place.
    history.model().setRootItem(OrderRootItem::orderItemWithArray(
        {QVariantMap{{"id", "10342"}, {"paid", true}, {"orderdate", "1760000000"}, {"articles", articles}},
         QVariantMap{{"id", "10377"}, {"paid", false}, {"orderdate", "1765000000"},
                     {"articles", QVariantList{QVariantMap{{"name", "Quarry Sans Bold"}, {"materialnr", "230"},
                                                           {"format", "TT"}, {"licensecount", "3"}}}}}}));
    QApplication::processEvents();
    save(&orders, output, QStringLiteral("store-orderhistory"));

    StoreDownloadsController &controller = StoreDownloadsController::sharedController();
    StoreDownloadsWindow downloads(controller, main);
    downloads.show();
    QApplication::processEvents();
    // The empty list is pictured before the items go in.
    save(&downloads, output, QStringLiteral("store-downloads-empty"));
    for (const char *name : {"Order No. 10342", "Quarry Sans Bold"}) {
        // The items go into the list first and are then put in their idle state, so they show as
        // waiting and not as loading.
        auto *item = new StoreDownloadObject({{"name", QString::fromLatin1(name)}}, StoreDownloadObject::OrderDownload);
        controller.downloads().addItem(item);
        item->switchToIdleMode();
    }
    // The list was changed behind the controller's back, so its signal is sent by hand to make the
    // window refresh.
    emit controller.statusChanged();
    QApplication::processEvents();
    save(&downloads, output, QStringLiteral("store-downloads"));
    // The list belongs to the shared controller and would otherwise keep the made-up downloads for
    // the rest of the run.
    controller.downloads().removeAllItems();
    saveStoreCartWindows(main, output);
}

// A made-up catalogue for the store window's views.
QVariantList storeFamilies()
{
    // Makes one weight with a single material. The same number serves as id, material number and
    // image key, and the codes name the character sets and features; a weight that gives none gets
    // the short default list.
    const auto weight = [](const char *name, const char *number, const char *format, const char *price,
                           const char *sortKey, const char *codes = "Latin,Kerning,Ligatures") {
        return QVariantMap{{"name", name}, {"designer", "Ada Velmo"}, {"sortkey", sortKey},
                           {"materials", QVariantList{QVariantMap{{"id", number}, {"materialnr", number},
                                                                  {"format", format}, {"price", price},
                                                                  {"image", number}, {"cf", codes}}}}};
    };
    const auto family = [](const char *id, const char *name, const char *library, const QVariantList &weights) {
        return QVariantMap{{"id", id}, {"name", name}, {"library", library}, {"designer", "Ada Velmo"},
                           {"weights", weights}};
    };
    // The two families differ on purpose: one has three weights at one price and format, the other
    // has a TT and a PS weight, and one weight with a long list of codes that fills the character
    // set display.
    return {family("101", "Vellum Serif", "Velmo Type",
                   {weight("Vellum Serif Regular", "1001", "OT", "49.00", "1"),
                    weight("Vellum Serif Italic", "1002", "OT", "49.00", "2"),
                    weight("Vellum Serif Bold", "1003", "OT", "49.00", "3")}),
            family("102", "Quarry Sans", "Northline",
                   {weight("Quarry Sans Light", "2001", "TT", "39.50", "1",
                           "Latin,CE,Baltic,Turkish,Cyrillic,Greek,Kerning,Ligatures,SmallCaps,OldStyle,Fractions"),
                    weight("Quarry Sans Bold", "2002", "PS", "39.50", "2")})};
}

// Stands in for the store's image service: the tile's title set in a library font.
void paintTiles(StoreWindow &store)
{
    for (StorePreviewTile *tile : store.tiles()) {
        // The image is made at one and a half times the tile's width less 20. A tile of 320 gives
        // 450 pixels; one of 50 gives 45, which the next line raises to 60, so that a narrow or
        // unsized tile still gets a valid image.
        const int width = int((tile->width() - 20) * 1.5);
        QImage image(qMax(width, 60), 90, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Serif"));
        // The size is in pixels of the image, so the title doesn't change with the screen's
        // resolution.
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, tile->entry().title);
        // The painter has to finish before the image is handed on, since it still holds the image
        // while it is active.
        painter.end();
        tile->setImage(image);
    }
}

// A store font's information window with the store's replies filled in by hand: the summary,
// the licence and the character maps beside the Characters tab.
void saveStoreInfoWindow(MainWindowFrame *main, const QString &output)
{
    StoreFontInfoWindowController controller(nullptr, QRect());
    // Without an identifier nothing is asked of the store; the replies come from here.
    const QVariantMap weight{{"name", "Vellum Serif Italic"}, {"psname", "VellumSerif-Italic"},
                             {"formatextended", "OpenType (PostScript outlines)"},
                             {"cf", QStringList{"Latin Extended", "Kerning", "Ligatures", "Small Caps"}},
                             {"designer", "Ada Velmo"}, {"priceWithVat", "49.00"}};
    // The same weight goes in three times, which is enough for the window to show a choice of
    // several.
    controller.showInfosForWeights({weight, weight, weight}, QStringLiteral("summary"));
    // Packs a dictionary as property list XML inside a successful result, the form in which a
    // reply from the network reaches the controller. The handlers below therefore run their usual
    // parsing.
    const auto reply = [](const QVariantMap &dictionary) {
        StoreConnection::Result result;
        result.ok = true;
        result.data = UserDefaults::xmlDataFromPropertyList(dictionary);
        return result;
    };
    controller.descriptionDidLoad(reply({{"weightinfo", QVariantMap{{"desc",
        "A calligraphic italic for long texts, with a calm rhythm and generous small caps."}}}}));
    // The image addresses are empty, so the pages exist for the menus without a picture to fetch.
    const QVariantMap page0{{"id", 0}, {"image", ""}};
    const QVariantMap page1{{"id", 1}, {"image", ""}};
    // Two platforms with one encoding each: the first has two pages and the second has one, which
    // gives the menus something to choose from.
    controller.charMapIndexDidLoad(reply({{"charmaps", QVariantMap{
        {"baseurl", ""}, {"glyphmap", ""},
        {"platforms", QVariantList{
            QVariantMap{{"id", 3}, {"encodings", QVariantList{QVariantMap{{"id", 1}, {"pages", QVariantList{page0, page1}}}}}},
            QVariantMap{{"id", 1}, {"encodings", QVariantList{QVariantMap{{"id", 0}, {"pages", QVariantList{page0}}}}}}}}}}}));
    StoreFontInfoWindow window(controller, main);
    // The window is a local object. With Qt's delete-on-close flag a close would call delete on
    // memory from the stack, so the flag is turned off before the window is shown.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setWindowTitle(weight.value("name").toString());
    window.show();
    QApplication::processEvents();
    save(&window, output, QStringLiteral("store-fontinfo"));
    // The tab is changed through the controller, and the window follows once the events have
    // turned.
    controller.setTab(QStringLiteral("characters"));
    QApplication::processEvents();
    save(&window, output, QStringLiteral("store-fontinfo-characters"));
    window.hide();
}

// The store area: the search with its results and previews, and the family browser.
void saveStoreWindow(const QString &output)
{
    StoreController &controller = StoreController::sharedController();
    StoreWindow store(controller);
    store.resize(900, 720);
    store.show();
    save(&store, output, QStringLiteral("store-idle"));
    // A store that does not answer, as the window says it.
    emit controller.failureChanged(StoreSession::unavailableMessage());
    QApplication::processEvents();
    save(&store, output, QStringLiteral("store-unavailable"));
    emit controller.failureChanged(QString());

    // The three views are set and the state is recorded before the search text and results go in;
    // the browser is later reached from this state.
    controller.switchToViews(StoreController::SearchForm, StoreController::ResultList, StoreController::Preview);
    controller.addCurrentState();
    controller.searchTextChanged(StoreSearchForm::Text, QStringLiteral("vellum quarry"));
    // The results come from the made-up catalogue, so no search is sent.
    controller.resultModel().setRootItem(StoreItem::storeItemWithArray(storeFamilies()));
    // Selects the whole first row, which makes the preview build the tiles for that family.
    store.resultList()->selectionModel()->select(
        controller.resultModel().index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Twenty turns work off events that lead to further events. The sleep then lets short timers
    // run out, and the turn after it delivers them, so the tiles exist before they are painted.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QThread::msleep(100);
    QApplication::processEvents();
    paintTiles(store);
    QApplication::processEvents();
    save(&store, output, QStringLiteral("store-search"));
    // "SmallCaps" is one of the codes in the catalogue above.
    store.showCharacterSetInfo(QStringLiteral("SmallCaps"));
    QApplication::processEvents();
    save(store.characterSetInfoWindow(), output, QStringLiteral("store-characterset-info"));
    store.characterSetInfoWindow()->close();

    controller.switchToViews(StoreController::Browser, StoreController::BrowserResultList, StoreController::Preview);
    // Back leads to the search.
    controller.addCurrentState();
    StoreBrowserModel &browser = controller.browserModel();
    // Marks the top level as asked for before its children are handed over, so the model doesn't
    // send a request of its own.
    browser.setRootRequested();
    const auto group = [](const char *name, const char *id, const char *code) {
        return QVariantMap{{"name", name}, {"id", id}, {"code", code}};
    };
    // The parent comes first: the second call needs the index of the Serif row, which exists only
    // after the top level is filled.
    browser.setChildren({}, {group("Sans Serif", "1", "313"), group("Serif", "2", "313"), group("Script", "3", "313")});
    browser.setChildren(browser.index(1, 0), {group("Vellum Serif", "101", ""), group("Quarry Sans", "102", "")});
    // Row 0 below row 1 is Vellum Serif, and the result list gets that same family, so the two
    // halves of the picture agree.
    store.browser()->setCurrentIndex(browser.index(0, 0, browser.index(1, 0)));
    controller.browserResultModel().setRootItem(StoreItem::storeItemWithArray({storeFamilies().first()}));
    QApplication::processEvents();
    save(&store, output, QStringLiteral("store-browse"));
}

// editor; then the application quits.
// The account console of a studio's server, one picture per tab.
void saveAdminConsole(const QString &output)
{
    // The order of these objects matters: accounts and data first, then the server that answers
    // from them, then the socket, and the console last. They are destroyed the other way round, so
    // the console goes while its connection and the server's data still exist.
    FontServerAccounts accounts;
    accounts.accounts = {{"boss", FontServerAccounts::md5Hex("pw"), "7", "4"}};
    FontServerAdmin admin;
    // Kept apart because this level is the one the signed-in account has. Its id "4" appears again
    // in the account and in the user record, and the three have to agree.
    const FontServerAdmin::Values manager = {{"securityLevelId", "4"}, {"title", "Studio Admin"}, {"loginRight", "1"},
                                             {"manageUsersRight", "1"}, {"manageGroupsRight", "1"},
                                             {"manageSecurityLevelsRight", "1"}, {"manageSourcesRight", "1"},
                                             {"statisticsRight", "1"}, {"createdBy", "1"},
                                             {"createdByName", "admin"}, {"creationDate", "1765000000"},
                                             {"modificationDate", "1765900000"}};
    admin.levels = {{{"securityLevelId", "1"}, {"title", "Administrator"}, {"loginRight", "1"}},
                    {{"securityLevelId", "2"}, {"title", "User"}, {"loginRight", "1"}},
                    {{"securityLevelId", "3"}, {"title", "Guest"}},
                    manager};
    // The user ids are what the groups below refer to. The last user has a domain and a directory
    // id, so the list also shows an account that came from a directory.
    admin.users = {
        {{"userId", "1"}, {"shortName", "admin"}, {"securityLevelId", "1"}},
        {{"userId", "7"}, {"shortName", "boss"}, {"realName", "Mara Lindqvist"}, {"securityLevelId", "4"},
         {"email", "mara@studio.example"}, {"createdBy", "1"}, {"createdByName", "admin"},
         {"creationDate", "1765000000"}, {"modificationDate", "1765900000"}, {"offlineUsage", "14"},
         {"hideFontstore", "-1"}, {"canMultilogin", "-1"}},
        {{"userId", "8"}, {"shortName", "carla"}, {"realName", "Carla Print"}, {"securityLevelId", "2"}},
        {{"userId", "9"}, {"shortName", "dan"}, {"realName", "Dan Okafor"}, {"securityLevelId", "2"}},
        {{"userId", "10"}, {"shortName", "eve@STUDIO"}, {"realName", "Eve Marsh"}, {"securityLevelId", "2"},
         {"domain", "STUDIO"}, {"ldapUserId", "u-10"}}};
    // Each entry is a group's record and the ids of its members. The parent id builds the tree: 21
    // and 22 sit below 20, while 0 means the top. User 9 is in two groups, and the last group has
    // no members.
    admin.groups = {{{{"groupId", "20"}, {"title", "Studio"}, {"parentGroupId", "0"}, {"description", "Everyone"},
                      {"createdBy", "0"}},
                     {"7"}},
                    {{{"groupId", "21"}, {"title", "Print"}, {"parentGroupId", "20"}, {"offlineUsage", "-1"}},
                     {"8", "9"}},
                    {{{"groupId", "22"}, {"title", "Web"}, {"parentGroupId", "20"}}, {"9", "10"}},
                    {{{"groupId", "23"}, {"title", "Design (directory)"}, {"parentGroupId", "0"},
                      {"ldapGroupId", "g-design"}, {"domain", "studio.example"}, {"ldapMonitoredGroup", "1"}},
                     {"10"}},
                    {{{"groupId", "24"}, {"title", "Sales (directory)"}, {"parentGroupId", "0"},
                      {"ldapGroupId", "g-sales"}, {"domain", "studio.example"}},
                     {}}};
    admin.options = {{"offlineUsage", "5"}, {"canMultilogin", "0"}};
    admin.ldapAuthEnabled = true;
    admin.ldapSyncTimer = 450;
    // One domain on the encrypted port and one without, with different connection states, so the
    // list shows both kinds.
    admin.domains = {{{"domain", "studio.example"}, {"serverPort", "636"}, {"useSSL", "1"},
                      {"baseSearchDN", "dc=studio,dc=example"}, {"ldapConnectionStatus", "0"}},
                     {{"domain", "old.example"}, {"serverPort", "389"}, {"baseSearchDN", "dc=old"},
                      {"ldapConnectionStatus", "1"}}};
    // Three rows for three cases: two different login states and a user who has not logged in at
    // all.
    admin.statistics = {{{"shortName", "boss"}, {"realName", "Mara Lindqvist"}, {"machineName", "studio-mac"},
                         {"OSUsername", "mara"}, {"currentlyLoggedIn", "1"}, {"lastLogin", "1765900000"}},
                        {{"shortName", "carla"}, {"realName", "Carla Print"}, {"machineName", "print-01"},
                         {"OSUsername", "carla"}, {"currentlyLoggedIn", "2"}, {"lastLogin", "1765800000"}},
                        {{"shortName", "dan"}, {"realName", "Dan Okafor"}, {"userLoggedInAtLeastOnce", "0"}}};
    // The children are stored under the search name of their parent, and the empty key holds the
    // top level. "Design" has the name ou=design, which is the key of the next entry, so opening
    // it leads to "Print Team".
    admin.directoryChildren[""] = {
        {{"title", "Design"}, {"ldapGroupType", "2"}, {"baseSearchDN", "ou=design"}, {"ldapGroupId", "g-design"}},
        {{"title", "Regional Sales"}, {"ldapGroupType", "5"}, {"baseSearchDN", "cn=sales"}, {"ldapGroupId", "g-sales"}}};
    admin.directoryChildren["ou=design"] = {
        {{"title", "Print Team"}, {"ldapGroupType", "4"}, {"baseSearchDN", "cn=print"}, {"ldapGroupId", "g-print"}}};
    // Two people, of whom the second is marked as already imported, so the import list shows both
    // states.
    admin.directoryMembersXml["-1"]
        = "<users><user><ldapUserId>u-fay</ldapUserId><shortName>fay</shortName><realName>Fay Ndiaye</realName>"
          "<isLDAPGroupMember>1</isLDAPGroupMember><securityLevelId>2</securityLevelId></user>"
          "<user><ldapUserId>u-gus</ldapUserId><shortName>gus</shortName><realName>Gus Berg</realName>"
          "<isImportedLDAPItem>1</isImportedLDAPItem><isLDAPGroupMember>1</isLDAPGroupMember>"
          "<securityLevelId>2</securityLevelId></user></users>";
    // The administration answers are attached before accounts.script() builds the server's script
    // in the next line.
    accounts.others = admin.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    VLSocketController socket(nullptr);
    socket.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), false);
    {
        // The login is sent by hand, because this console works on a plain socket without a
        // session object. The password goes as the same hash that the account above was made with.
        VLXMLCreator login(2, socket.clientInformation());
        auto user = login.data()->setNewUser();
        user->setStringForKey("boss", "shortName");
        user->setStringForKey(FontServerAccounts::md5Hex("pw"), "password");
        const auto reply = socket.sendRequest(login);
        if (!reply || !reply->data()->user()) {
            std::fprintf(stderr, "no administrator login\n");
            return;
        }
        // The session id from the reply is stored in the socket's client information, from which
        // later requests are made. Without it they would not belong to this login.
        socket.clientInformation()->setStringForKey(reply->data()->user()->stringForKey("sessionId"), "sessionId");
    }
    // The console takes ownership of the transport, which in turn uses the socket. The "7" is the
    // id of the account that logged in.
    AdminConsoleWindow console(std::make_unique<VLSocketAdminTransport>(socket, QStringLiteral("7")), true);
    console.show();
    console.reloadData();
    // The names stand in the order of the tabs, since the loop uses one index for both. A tab that
    // moves has to move here too.
    const char *names[] = {"admin-users", "admin-groups", "admin-levels", "admin-directory", "admin-statistics"};
    for (int tab = 0; tab < 5; ++tab) {
        console.tabs()->setCurrentIndex(tab);
        // The selection shows the detail side of each tab. The count is tested first, so a reply
        // that failed to arrive gives a picture without a selection instead of a row that isn't
        // there.
        if (tab == AdminConsoleWindow::UsersTab && console.usersList()->count() > 1)
            console.usersList()->setCurrentRow(1);
        if (tab == AdminConsoleWindow::GroupsTab && console.groupsTree()->topLevelItemCount() > 0)
            if (QTreeWidgetItem *print = console.groupsTree()->topLevelItem(0)->child(0))
                console.groupsTree()->setCurrentItem(print);
        if (tab == AdminConsoleWindow::LevelsTab && console.levelsList()->count() > 3)
            console.levelsList()->setCurrentRow(3);
        if (tab == AdminConsoleWindow::DirectoryTab && console.domainsList()->count() > 1)
            console.domainsList()->setCurrentRow(1);
        QApplication::processEvents();
        save(&console, output, QLatin1String(names[tab]));
    }
    // A user's details with two sections folded, then as a render-farm account.
    console.tabs()->setCurrentIndex(AdminConsoleWindow::UsersTab);
    console.usersList()->setCurrentRow(1);
    console.section(QStringLiteral("users_sub_contact"))->setCollapsed(true);
    console.section(QStringLiteral("users_sub_configureFeatures"))->setCollapsed(true);
    QApplication::processEvents();
    save(&console, output, QStringLiteral("admin-users-collapsed"));
    // The sections are opened again, so that the next picture differs in the account kind alone.
    console.section(QStringLiteral("users_sub_contact"))->setCollapsed(false);
    console.section(QStringLiteral("users_sub_configureFeatures"))->setCollapsed(false);
    console.usersList()->setCurrentRow(3);
    console.renderFarmBox()->setChecked(true);
    QApplication::processEvents();
    save(&console, output, QStringLiteral("admin-users-renderfarm"));
    // The box is cleared after the picture, so the change isn't left standing in the form when the
    // tab is changed.
    console.renderFarmBox()->setChecked(false);
    console.tabs()->setCurrentIndex(AdminConsoleWindow::DirectoryTab);
    console.directoryTabs()->setCurrentIndex(1);
    const int studio = console.importConnectionMenu()->findText(QStringLiteral("studio.example"));
    console.importConnectionMenu()->setCurrentIndex(studio);
    // Choosing an entry from code doesn't emit activated, so it is sent by hand to make the
    // console load the directory of that domain.
    emit console.importConnectionMenu()->activated(studio);
    // Opens the first entry below the root, so the tree shows a second level. Both pointers are
    // tested, because the tree is empty if the directory didn't answer.
    if (QTreeWidgetItem *root = console.importTree()->topLevelItem(0))
        if (QTreeWidgetItem *design = root->child(0))
            design->setExpanded(true);
    QApplication::processEvents();
    save(&console, output, QStringLiteral("admin-directory-import"));
}

// The font-server windows against a loopback server: the connect sheet, the server window
// before and after the login, the login sheet and the password sheet.
void saveServerWindows(MainWindowFrame *main, const QString &output)
{
    {
        // The block ends the sheet's life before the next window opens over the same parent.
        ConnectServerSheet connectSheet(main);
        connectSheet.hostField()->setText(QStringLiteral("fonts.studio.example"));
        connectSheet.show();
        save(&connectSheet, output, QStringLiteral("server-connect"));
    }
    FontServerAccounts accounts;
    // The identifier differs from the one in saveServerAdminWindows(), so the two loopback servers
    // are not taken for the same one.
    accounts.databaseIdentifier = "DB-screenshots";
    // Gives the login sheet a directory domain to offer beside the server's own accounts.
    accounts.directoryDomains = "STUDIO";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    VLServerSession *session = nullptr;
    QString error;
    // Both the result and the pointer are tested, as the pointer is used without a further test
    // from here on. The reason for a failure is in the error text.
    if (!VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), peer.port(), &error, false, &session)
        || !session) {
        std::fprintf(stderr, "no server session: %s\n", qPrintable(error));
        return;
    }
    {
        // The window lives in this block, so it is gone before removeAll() takes the session away
        // from under it.
        ServerSessionWindow window(session);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        save(&window, output, QStringLiteral("server-window"));
        {
            // This sheet is destroyed at the end of its block, before the login changes the
            // session it was opened for.
            ServerLoginSheet login(session, &window);
            login.show();
            save(&login, output, QStringLiteral("server-login"));
        }
        // Name, password and domain are set on the session before login() is called, since the
        // call itself takes no arguments.
        session->setUser(QStringLiteral("ada"));
        session->setTypedPassword(QStringLiteral("s3cret"));
        session->setDomain(QStringLiteral("(Typarium Server)"));
        session->login();
        QApplication::processEvents();
        save(&window, output, QStringLiteral("server-window-loggedin"));
        {
            ChangePasswordSheet change(session, &window);
            change.show();
            save(&change, output, QStringLiteral("server-change-password"));
        }
        {
            // The licence sheet of an upload to a server with the extended licence fields:
            // a default count, location off, and two custom fields of its own, one with a long name.
            const VLLicenseInfoFields fields({{"licenseCustom-1000-defaultValue", "2"},
                                              {"licenseCustom-1001-enabled", "1"},
                                              {"licenseCustom-1002-enabled", "0"},
                                              {"licenseCustom-1003-enabled", "1"},
                                              {"licenseCustom-1-enabled", "1"},
                                              {"licenseCustom-1-fieldName", "Purchase order"},
                                              {"licenseCustom-1-defaultValue", "PO-2231"},
                                              {"licenseCustom-4-enabled", "1"},
                                              {"licenseCustom-4-fieldName", "Licensed for the client project and its campaign materials"}},
                                             true);
            ServerLicenseSheet sheet(QStringLiteral("Studio Server"), session->databaseIdentifier(), fields, true,
                                     main);
            sheet.show();
            QApplication::processEvents();
            save(&sheet, output, QStringLiteral("server-upload-licence"));
        }
        session->logout();
    }
    // The session talks to a server that lives in this function. It is removed before the server
    // is destroyed on return.
    VLServerSessions::shared().removeAll();
}

// The server's settings window on each tab, and the properties of a server set on each of
// its tabs, for an administrator of a loopback server.
void saveServerAdminWindows(MainWindowFrame *main, const QString &output)
{
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-screenshots-admin";
    // The account has security level "1", and the rights come from the entry with the same key in
    // the next line. Without those rights the windows below would not show their administrator's
    // parts.
    accounts.accounts = {{"admin", FontServerAccounts::md5Hex("vursk"), "1", "1"}};
    accounts.securityLevels = {{"1", "<changeOptionsRight>1</changeOptionsRight><backupRight>1</backupRight>"
                                     "<manageSourcesRight>1</manageSourcesRight><manageLicenseRight>1</manageLicenseRight>"}};
    FontServerSettings admin;
    admin.options = {{"LOGGING", "1"}, {"LOG_ERRORS", "1"}, {"compressionFactor", "6"}, {"autoLogoutIdleTime", "8"},
                     {"SMTP_ADDRESS", "mail.studio.example"}, {"SMTP_PORT", "587"},
                     {"SMTP_FROM_MAIL_ADDRESS", "fonts@studio.example"}, {"SMTP_AUTHENICATION_TYPE", "1"},
                     {"SMTP_ENCRYPTION_TYPE", "2"}, {"SMTP_USERNAME", "fonts"}, {"offlineUsage", "14"},
                     {"hideFontstore", "-2"}, {"enableFontDownloadOnLogin", "-1"}, {"canMultilogin", "-1"},
                     {"licenseCustom-1001-enabled", "1"}, {"licenseCustom-1002-enabled", "1"},
                     {"licenseCustom-1-enabled", "1"}, {"licenseCustom-1-fieldName", "Purchase order"},
                     {"licenseCustom-1000-defaultValue", "1"}};
    // A plan for the five working days at a fixed time.
    admin.schedule = {{"scheduledBackupOnMonday", "1"}, {"scheduledBackupOnTuesday", "1"},
                      {"scheduledBackupOnWednesday", "1"}, {"scheduledBackupOnThursday", "1"},
                      {"scheduledBackupOnFriday", "1"}, {"scheduledBackupAtFixedTime", "1"},
                      {"scheduledBackupFixedTime", "150"}};
    // The three backups lie 86400 seconds apart, one day each. The newest is 27200 seconds before
    // this server time, about seven and a half hours, so the times in the list make sense beside
    // the server's clock.
    admin.serverTime = 1'797'500'000;
    admin.usedSpace = 1'520'000'000;
    admin.freeBackupSpace = 48'300'000'000;
    admin.backups = {{"backup-1", 1'797'300'000}, {"backup-2", 1'797'386'400}, {"backup-3", 1'797'472'800}};
    FontServerSourceRights rights;
    // Details, groups and users are stored under the set's id, 500, which is the id asked for at
    // the end of this function. The three tables have to use the same one.
    rights.details[500] = {{"title", "Display"}, {"comment", "Headline faces for the spring campaign"},
                           {"createdByName", "Ada Lovelace"}, {"createdBy", "7"}, {"creationDate", "1790000000"},
                           {"modificationDate", "1797000000"}, {"forceDownload", "1"}};
    // This group is nested inside "Design" below, so the tree in the groups tab has a second
    // level.
    FontServerSourceRights::Group interns{30, "Interns", 1, {14}, {}};
    rights.groups[500] = {{10, "Design", 2, {12}, {interns}}, {11, "Marketing", 1, {13}, {}}, {12, "Guests", 0, {}, {}}};
    rights.users[500] = {{7, "ada", "Ada Lovelace", "2", 2}, {12, "ben", "Ben Okafor", "2", 0},
                         {13, "chloe", "Chloé Martin", "2", 0}, {14, "dev", "Dev Patel", "2", 1},
                         {15, "admin", "Administrator", "1", 0}};
    FontServerLicences licences;
    const char *machines[] = {"studio-mac-01", "studio-mac-02", "render-box", "ada-laptop", "front-desk"};
    // Five machines with the ids 20 to 24 make up the top rows of the licence list.
    for (int i = 0; i < 5; ++i)
        licences.rowRecords.push_back(std::string("<machineName>") + machines[i] + "</machineName><machineId>"
                                      + std::to_string(20 + i) + "</machineId>");
    // Two records to show under an opened row. The second carries a status and the first doesn't,
    // so the two rows look different.
    licences.children[954] = {"<containerId>1</containerId><fullName>Quarry Sans Bold</fullName><shortName>ada</shortName>"
                              "<downloadDate>1797300000</downloadDate><numOfUsedLicenses>3</numOfUsedLicenses>",
                              "<containerId>2</containerId><fullName>Quarry Serif Italic</fullName><shortName>ben</shortName>"
                              "<downloadDate>1797386400</downloadDate><status>1</status><numOfUsedLicenses>5</numOfUsedLicenses>"};
    // The three parts of the server are asked in turn, and an empty list of operations means that
    // a part doesn't know the request. The lambda holds them by reference, so they are declared
    // before the server and outlive it.
    accounts.others = [&](const FontServerPeer::Request &request) {
        std::vector<FontServerPeer::Op> ops = admin.script(accounts)(request);
        if (ops.empty())
            ops = rights.script(accounts)(request);
        return ops.empty() ? licences.script(accounts)(request) : ops;
    };
    // Made after accounts.others is set, as in saveAdminConsole(), so that the script includes the
    // three parts.
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    VLServerSession *session = nullptr;
    QString error;
    if (!VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), peer.port(), &error, false, &session)
        || !session) {
        std::fprintf(stderr, "no server session: %s\n", qPrintable(error));
        return;
    }
    session->setUser(QStringLiteral("admin"));
    session->setTypedPassword(QStringLiteral("vursk"));
    session->login();
    QApplication::processEvents();
    {
        // The server window of an administrator: every button of the window shows.
        ServerSessionWindow window(session);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QApplication::processEvents();
        save(&window, output, QStringLiteral("server-window-administrator"));
    }
    {
        ServerAdminWindow window(session);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        const char *names[] = {"server-settings", "server-client-settings", "server-backups"};
        for (int tab = 0; tab < 3; ++tab) {
            window.chooseTab(tab);
            QApplication::processEvents();
            save(&window, output, QString::fromLatin1(names[tab]));
        }
        // The backups page runs a clock. It is stopped before the window is destroyed at the end
        // of the block.
        window.backups().stopClock();
    }
    {
        // The licence tab inside the server view.
        ServerAdminWindow window(session);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.chooseTab(ServerAdminWindow::Licences);
        LicenseView *licences = window.licenseView();
        // The grouping and the filter are set before the search button is clicked, because the
        // search is what reads them. Grouping by machine brings up the rows prepared above.
        licences->groupByMenu()->setCurrentIndex(VLLicenseSearch::Machines);
        licences->filterMenu()->setCurrentIndex(1);
        licences->searchButton()->click();
        // The row is opened before its first child is chosen, since the children belong to the
        // opened row.
        if (QTreeWidgetItem *first = licences->list()->topLevelItem(0)) {
            first->setExpanded(true);
            licences->list()->setCurrentItem(first->child(0));
        }
        QApplication::processEvents();
        save(&window, output, QStringLiteral("server-licences"));
        window.backups().stopClock();
    }
    {
        // Two server fonts that share a licence name but not their count.
        FontContainerList fonts;
        // Both records carry the licence name "Studio Pro" but counts of 2 and 5. The sheet
        // therefore has one field on which the fonts agree and one on which they differ.
        for (const auto &[id, count] : {std::pair{"1", "2"}, std::pair{"2", "5"}}) {
            auto record = std::make_shared<VLContainer>();
            record->setStringForKey(id, "containerId");
            record->setStringForKey(std::string("Quarry") + id + ".otf", "fileName");
            record->setStringForKey(count, "numOfLicenses");
            record->setStringForKey("Studio Pro", "licenseName");
            fonts.append(FontContainer::emptyServerContainerWithContainerWrapper(
                VLWrapper::wrapperWithContainer(record), 3, nullptr, session->databaseIdentifier(), nullptr));
        }
        LicenseInfoSheet sheet(session, main);
        // The sheet is filled from the server before it is shown. If that fails, the picture is
        // left out and the run goes on.
        if (sheet.prepare(fonts)) {
            sheet.show();
            QApplication::processEvents();
            save(&sheet, output, QStringLiteral("server-licence-information"));
        }
    }
    {
        SourceRightsSheet sheet(VLAdminTransport::forSession(session), main);
        VLRightsSource source;
        // Has to be the key under which the rights were stored above; the replies for another id
        // would be empty.
        source.sourceId = 500;
        source.readOrWriteType = 2;
        source.title = QStringLiteral("Display");
        source.createdBy = QStringLiteral("7");
        if (sheet.showForSource(source, true, false)) {
            sheet.show();
            const char *names[] = {"server-set-details", "server-set-groups", "server-set-users"};
            for (int tab = 0; tab < 3; ++tab) {
                sheet.tabs()->setCurrentIndex(tab);
                QApplication::processEvents();
                // The first turn can lead to new events, such as the layout of a tab just filled;
                // the second works those off before the picture.
                QApplication::processEvents();
                save(&sheet, output, QString::fromLatin1(names[tab]));
            }
        }
    }
    // The logout comes while the server still answers, then the sessions are removed before it is
    // destroyed.
    session->logout();
    VLServerSessions::shared().removeAll();
}

// Window > Keyboard Viewer, plain and with Shift down.
void saveKeyboardViewer(MainWindowFrame *frame, const QString &output)
{
    frame->actionNamed(QStringLiteral("showKeyboardViewer:"))->trigger();
    // Looked up right after the trigger, without a wait. If the viewer isn't visible by then, the
    // function ends without pictures.
    KeyboardViewerWindow *viewer = topLevel<KeyboardViewerWindow>();
    if (!viewer)
        return;
    QApplication::processEvents();
    save(viewer, output, QStringLiteral("keyboardviewer"));
    // The click puts Shift down for the second picture, and the click after it lets the key go
    // again. If the viewer has no button for this key, the second picture is left out.
    if (QToolButton *shift = viewer->keyButton(50)) {
        shift->click();
        QApplication::processEvents();
        save(viewer, output, QStringLiteral("keyboardviewer-shift"));
        shift->click();
    }
    viewer->close();
}

// The document fonts window with a PDF of its own scanned.
void saveDocumentFontsWindow(MainWindowFrame *main, const QString &output)
{
    const QString pdf = QDir::temp().filePath(QStringLiteral("typarium-screenshot-Poster.pdf"));
    {
        // The block matters: the painter is destroyed first and the writer after it, and only then
        // is the PDF complete on disk. Scanning it inside the block would read an unfinished file.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
        painter.drawText(QPointF(200, 600), QStringLiteral("Poster: the quick brown fox"));
    }
    DocumentFontsController controller;
    DocumentFontsWindow window(&controller, {}, main);
    // A widget with a parent can be embedded in it; the flag makes this one a window of its own.
    // It is set before show(), because changing window flags hides a widget.
    window.setWindowFlag(Qt::Window);
    window.show();
    window.infoForFilesInArray({pdf});
    QElapsedTimer waited;
    waited.start();
    // The scan delivers its rows through the event loop. The wait ends with the first row, after
    // five seconds, or at once if the view has no model.
    while (waited.elapsed() < 5000 && window.fontsView()->model() && window.fontsView()->model()->rowCount() == 0) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    QApplication::processEvents();
    save(&window, output, QStringLiteral("documentfonts"));
    window.close();
    // The file was made for this picture alone, so it is taken out of the temporary folder once
    // the window is closed.
    QFile::remove(pdf);
}

// Runs the window groups one after the other on the same main window and shared controllers, which
// is why the groups clear up after themselves. The setup assistant comes late, as it changes the
// application's setup state, and the web preview is last, because it ends the run. Nothing may be
// added after it; by then the quit is on its way.
void saveOtherWindows(ApplicationDelegate &delegate, MainWindowFrame *main, const QString &output)
{
    saveDocumentFontsWindow(main, output);
    saveServerWindows(main, output);
    saveAdminConsole(output);
    saveServerAdminWindows(main, output);
    saveInspectionWindows(main, output);
    saveSetsWindows(main, output);
    saveKeyboardViewer(main, output);
    saveStoreWindows(main, output);
    saveStoreWindow(output);
    saveStoreInfoWindow(main, output);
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
        ConfigurationImportSheet configuration(Paths::homeDirectory() + QStringLiteral("/Typarium.tpxconfig"), main);
        // These windows share one block and are local objects, so they all go at its end, before
        // the assistant and the mini window are shown.
        configuration.show();
        save(&configuration, output, QStringLiteral("configuration-import"));
        PreferencesController &controller = PreferencesController::sharedController();
        PreferencesWindow preferences(controller, main);
        preferences.show();
        for (const Preferences::PaneInfo &pane : Preferences::panes()) {
            // A pane that cannot be shown is skipped, so the previous pane isn't saved a second
            // time under the wrong name.
            if (!controller.showPane(pane.pane))
                continue;
            QApplication::processEvents();
            // The identifier gives the file name in lower case and without spaces.
            save(&preferences, output, QStringLiteral("preferences-") + pane.identifier.toLower().remove(u' '));
        }
        // The controller is shared, so it is left on the first choice and not on the last pane of
        // the loop.
        controller.showPane(Preferences::Pane::General);
        // The print window for the selected fonts, with the header and then a content
        // component chosen on its page.
        auto *inspect = main->findChild<InspectWindows *>();
        QList<PrintFacePtr> faces;
        // A face that cannot be prepared for printing gives null and is left out.
        for (const FontPtr &font : inspect ? inspect->selectedFaces() : FontList())
            if (PrintFacePtr face = PrintFace::fromFont(font))
                faces.append(face);
        // A fallback for an empty selection. The test sits inside the loop, so the loading stops
        // after the first file that gives a face, and doesn't start at all if there already is
        // one.
        for (const QFileInfo &file : QDir(fontFolder()).entryInfoList(QDir::Files))
            if (faces.isEmpty())
                if (PrintFacePtr face = PrintFace::fromFile(file.filePath()))
                    faces.append(face);
        PrintWindow print(faces, std::make_shared<QtPrinterProvider>(), UserDefaults::standardUserDefaults(), main);
        print.show();
        save(&print, output, QStringLiteral("print"));
        if (VLDoubleclickTextField *counter = print.pageSelector()->counter()) {
            // The page counter open for a page number after a double click, then that page.
            const QPointF middle = counter->rect().center();
            // The event is built with the position in the widget and on the screen, then sent
            // directly, so it is handled before the next line runs.
            QMouseEvent twice(QEvent::MouseButtonDblClick, middle, counter->mapToGlobal(middle), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(counter, &twice);
            save(&print, output, QStringLiteral("print-pagecounter"));
            // The number of pages is also the number of the last page, so a document of 4 pages
            // gets "4" typed in. The Return key then makes the counter act on it.
            counter->setText(QString::number(print.preview()->pageCount()));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(counter, &enter);
            save(&print, output, QStringLiteral("print-lastpage"));
            // Page indexes start at zero here, so this goes back to the first page for the picture
            // of the component below.
            print.goToPage(0);
        }
        const PageConfigModel &page = print.pageView()->model();
        // More than two rows mean that the page has something besides its first parts to choose
        // from. Row 1 is then certain to exist when its frame is asked for.
        if (page.rowCount() > 2) {
            const QPointF centre = page.frame({1, 0}).center();
            // The press lands in the middle of the component's frame, so small changes of its size
            // don't move the click off it.
            QMouseEvent press(QEvent::MouseButtonPress, centre, print.pageView()->mapToGlobal(centre),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(print.pageView(), &press);
            save(&print, output, QStringLiteral("print-component"));
        }
    }
    saveSetupAssistant(output);
    auto *list = qobject_cast<LibraryController *>(main->fontView()->model());
    auto *sources = qobject_cast<SourcesController *>(main->sourceView()->model());
    // The windows below can't be made without both models. The run ends here, and the web preview
    // is left out with them.
    if (!list || !sources) {
        delegate.requestQuit();
        return;
    }
    // These objects are made with new and given parents, because the pictures are taken a second
    // later, when this function has already returned.
    auto *mini = new MiniController(sources, list, &delegate);
    auto *miniWindow = new MiniWindow(mini, list, main);
    miniWindow->show();
    auto *editor = new ApplicationSetEditor(sources, &delegate);
    auto *editorWindow = new ApplicationSetEditorWindow(editor, main);
    editor->runWithSourceItem(nullptr);
    // The second gives both windows time to settle. The output path is copied into the lambda,
    // since the reference would no longer be valid. From here the control passes to
    // saveWebPreview(), which quits the application.
    QTimer::singleShot(1000, &delegate, [&delegate, miniWindow, editorWindow, sources, output] {
        save(miniWindow, output, QStringLiteral("miniwindow"));
        save(editorWindow, output, QStringLiteral("applicationseteditor"));
        saveWebPreview(delegate, sources, output, fontFolder());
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
        // The batch sheet was opened with the whole list selected. The selection is cleared so
        // that the preview shows the first font alone.
        list->clearSelection();
        list->setCurrentIndex(list->model()->index(0, 0));
    }
    // The value chooses the place of the preview: 1 below the list, 2 beside it and 0 hidden.
    // Writing the preference changes nothing on screen by itself; changePreviewType() applies it.
    defaults.setInteger(1, QStringLiteral("previewVisible"));
    window->changePreviewType(true);
    // The steps are chained timers, each started by the one before, so the event loop runs freely
    // between them and the preview can be drawn. The delegate is their context, so a step that is
    // still waiting is dropped if the delegate goes first.
    QTimer::singleShot(800, &delegate, [&delegate, window, output, list] {
        save(window, output, QStringLiteral("mainwindow-preview"));
        UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("previewVisible"));
        window->changePreviewType(true);
        QTimer::singleShot(800, &delegate, [&delegate, window, output, list] {
            save(window, output, QStringLiteral("mainwindow-preview-beside"));
            UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("previewVisible"));
            window->changePreviewType(true);
            // The focus goes back to the list before the export, after the preview beside it has
            // been hidden.
            list->setFocus();
            window->fontExport();
            QTimer::singleShot(200, &delegate, [&delegate, window, output] {
                // The sheet is looked up 200 ms after the call that opens it. It is rejected after
                // the picture, so nothing is exported and the frame is free for the next step.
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
                    // The inspection windows show the list's selection: the first font, once
                    // the library's rows have come back in place of the conflicts'.
                    QTreeView *fonts = window->fontView();
                    QElapsedTimer waited;
                    waited.start();
                    // The rows return through the event loop. The wait ends with the first row or
                    // after five seconds; an empty library therefore costs the full time and
                    // leaves nothing selected.
                    while (waited.elapsed() < 5000 && fonts->model()->rowCount() == 0) {
                        QApplication::processEvents();
                        QThread::msleep(20);
                    }
                    if (fonts->model()->rowCount() > 0) {
                        fonts->setFocus();
                        fonts->setCurrentIndex(fonts->model()->index(0, 0));
                    }
                    QApplication::processEvents();
                    saveOtherWindows(delegate, window, output);
                });
            });
        });
    });
}

// The updater's window in its states: checking the feed, the new version known, the
// download under way, and a failure.
void saveUpdaterWindow(const QString &output)
{
    // Makes a new window for each state, so nothing is left over from the one before. The state is
    // set before the window is shown, and the window is gone when the call returns.
    const auto shot = [&](const QString &name, const std::function<void(UpdaterWindow &)> &state) {
        UpdaterWindow window;
        window.setInstalledVersion(QStringLiteral("3.2 (Build 3200)"));
        state(window);
        window.show();
        QApplication::processEvents();
        save(&window, output, QStringLiteral("updater-") + name);
    };
    shot(QStringLiteral("checking"), [](UpdaterWindow &window) { window.setStatus(QStringLiteral("Checking for Update")); });
    shot(QStringLiteral("offer"), [](UpdaterWindow &window) {
        window.setAvailableVersion(QStringLiteral("3.3 (Build 3312)"));
        window.setStatus(QStringLiteral("Checking for Update"));
    });
    shot(QStringLiteral("progress"), [](UpdaterWindow &window) {
        window.setAvailableVersion(QStringLiteral("3.3 (Build 3312)"));
        // 23 of 61 megabytes are done, which puts the bar at about 38 percent.
        window.setDownloadProgress(23 * 1024 * 1024, 61 * 1024 * 1024);
    });
    shot(QStringLiteral("error"), [](UpdaterWindow &window) {
        window.setAvailableVersion(QStringLiteral("3.3 (Build 3312)"));
        window.showFailure(QStringLiteral("The update was not installed: its signature is not valid."));
    });
}

} // namespace

int main(int argc, char **argv)
{
    // The count includes the program's own name, so two folders make three.
    if (argc != 3) {
        std::fprintf(stderr, "usage: typarium_screenshots OUTPUT_FOLDER FONT_FOLDER\n");
        return 2;
    }
    // The variable and the web preview's preparation come before the application object is made,
    // because both concern the process as a whole and are read while it starts.
    qputenv("TYPARIUM_AUTOMATION", "1");
    WebPreviewInstall::prepareProcess();
    TPXApplication app(argc, argv);
    app.setWindowIcon(QIcon(Paths::resourcesDirectory()
                            + QStringLiteral("/desktop/icons/com.velmora.Typarium-256.png")));
    // Made absolute at once, so the pictures go to the same place even if the working folder
    // changes later.
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    fontFolder() = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(output);
    // The updater window needs the application object but not the delegate, so it is saved before
    // the library starts up.
    saveUpdaterWindow(output);

    ApplicationDelegate delegate(app);
    // The splash is on screen for a short time only, so it is saved from the signal itself. Its
    // status is set by hand, so the picture doesn't depend on how far the start has come. The
    // connection is made before run(), which sends the signal.
    QObject::connect(&delegate, &ApplicationDelegate::splashShown, &delegate, [&] {
        SplashWindow *splash = delegate.splashWindow();
        splash->setStatus(QStringLiteral("Checking Activated Fonts..."));
        save(splash, output, QStringLiteral("splash"));
    });
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&] {
        // The folder is imported into a new set; its fonts are shown once that is done.
        auto *poll = new QTimer(&delegate);
        // The timer pointer is copied, as it is local to the enclosing lambda. The rest is
        // captured by reference, which holds because those objects belong to main() and last until
        // run() has returned.
        QObject::connect(poll, &QTimer::timeout, &delegate, [&, poll] {
            // The import works in the background and reports no end here, so it is polled every
            // 100 ms until the font controller is idle.
            if (FontController::sharedController().isWorking())
                return;
            // Stopped before the pictures begin; another tick would start the whole chain a second
            // time.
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
                    // Grouping by families is switched off again before style linking goes on, so
                    // the second picture shows the linking alone.
                    window->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
                    window->actionNamed(QStringLiteral("toggleGroupOpenTypeFonts:"))->trigger();
                    QTimer::singleShot(200, &delegate, [&, window] {
                        save(window, output, QStringLiteral("mainwindow-linked"));
                        window->actionNamed(QStringLiteral("toggleGroupOpenTypeFonts:"))->trigger();
                        QTreeView *list = window->fontView();
                        list->setFocus();
                        // The batch sheet works on a selection, so the whole list is selected just
                        // before it opens.
                        list->selectAll();
                        window->openBatchSheet(0);
                        QTimer::singleShot(200, &delegate, [&, window] {
                            if (QDialog *sheet = window->attachedSheet()) {
                                save(sheet, output, QStringLiteral("batchsheet"));
                                // The sheet is closed before the toolbar's own sheet is opened on
                                // the same frame; attachedSheet() would otherwise still find the
                                // old one.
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
    // The font folder is passed like a file given on the command line, and that is what starts the
    // import the poll above waits for.
    options.arguments = {QString::fromLocal8Bit(argv[2])};
    options.automation = true;
    // Returns when one of the last steps has asked for the quit, with the application's own
    // status. A picture that could not be written doesn't change it.
    return delegate.run(options);
}
