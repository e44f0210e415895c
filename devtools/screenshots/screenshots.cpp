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
#include "fontfile/purefontcontroller.h"
#include "library/font.h"
#include "print/widgets/pageconfigview.h"
#include "print/widgets/pageselector.h"
#include "additions/widgets/pagecontrols.h"
#include "print/widgets/printwindow.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "sets/widgets/configurationimportsheet.h"
#include "sets/widgets/setscommands.h"
#include "sets/widgets/smartseteditor.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storeitems.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storecharactersetinfowindow.h"
#include "store/widgets/storewindow.h"
#include "store/storecontroller.h"
#include "additions/userdefaults.h"
#include "webpreview/widgets/sitecontroller.h"
#include "webpreview/widgets/webpreviewcontroller.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QComboBox>
#include <QTabWidget>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QListView>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWebEnginePage>

#include <cstdio>

#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "../../tests/peers/fontserver/fontserverpeer.h"

namespace {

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
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The web preview with a local page whose headline and first paragraph got library fonts.
void saveWebPreview(ApplicationDelegate &delegate, SourcesController *sources, const QString &output,
                    const QString &fontFolder)
{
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
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    auto *server = new QProcess(&delegate);
    server->start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                               QString::number(port), QStringLiteral("--bind"),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                               folder.path()});
    QObject::connect(&delegate, &QObject::destroyed, server, [server] { server->kill(); });
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            break;
        QThread::msleep(100);
    }
    UserDefaults::standardUserDefaults().setObject(
        QVariantList{QStringLiteral("http://127.0.0.1:%1/specimen.html").arg(port)},
        QStringLiteral("WebPreviewURLHistory"));
    WebPreviewController *preview = WebPreviewController::sharedController(sources);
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
    auto *steps = new QTimer(&delegate);
    auto step = std::make_shared<int>(0);
    QObject::connect(steps, &QTimer::timeout, &delegate, [&delegate, preview, steps, step, server, output] {
        ++*step;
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
        info->selectTab(QStringLiteral("characters"));
        info->characterPanelTabs()->setCurrentIndex(1);
        save(info, output, QStringLiteral("info-characters-collections"));
        PreviewTextChoice choice(UserDefaults::standardUserDefaults());
        PreviewTextDialog sheet(choice, info);
        sheet.sourceButton(PreviewTextChoice::DummyText)->click();
        sheet.show();
        save(&sheet, output, QStringLiteral("info-previewtext"));
    }
    InformationPane pane(UserDefaults::standardUserDefaults());
    pane.resize(260, 460);
    pane.showInfoForItems({fonts.first()});
    save(&pane, output, QStringLiteral("informationpane"));
    if (fonts.size() > 1) {
        pane.showInfoForItems(fonts);
        save(&pane, output, QStringLiteral("informationpane-multiple"));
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

// The smart-set editor with a list row, the classification panel and the font request
// window with two pending requests.
void saveSetsWindows(MainWindowFrame *frame, const QString &output)
{
    frame->actionNamed(QStringLiteral("addNewSmartGroup:"))->trigger();
    if (auto *editor = qobject_cast<SmartSetEditor *>(frame->attachedSheet())) {
        CriteriaRow *row = editor->addRowAfter(editor->rows().first());
        const int usage = row->baseBox()->findData(1000);
        row->baseBox()->setCurrentIndex(usage);
        emit row->baseBox()->activated(usage);
        QApplication::processEvents();
        save(editor, output, QStringLiteral("smartseteditor"));
        editor->reject();
    }
    // The panel for the first face, as "Classify..." shows it for the list's selection.
    auto *commands = frame->findChild<SetsCommands *>();
    if (commands)
        commands->showClassificationPanel(FontController::sharedController().allFonts().mid(0, 1));
    if (commands && commands->classificationPanel()) {
        save(commands->classificationPanel(), output, QStringLiteral("classification"));
        commands->classificationPanel()->hide();
    }
    FontRequestController *requests = FontRequestWindow::sharedWindow().controller();
    for (const char *app : {"Writer", "Slides"}) {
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
    requests->setApplyToAll(true);
    requests->forward();
}

// The inspection windows, the shell's own windows, the mini window and the application-set
// The store's sign-in sheet, order history and downloads, with made-up orders.
void saveStoreWindows(MainWindowFrame *main, const QString &output)
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    signIn.setEmail(QStringLiteral("ada@example.com"));
    StoreSignInSheet sheet(signIn, main);
    sheet.show();
    save(&sheet, output, QStringLiteral("store-signin"));

    StoreOrderHistoryController &history = StoreOrderHistoryController::sharedController();
    StoreOrderHistoryWindow orders(history, main);
    orders.show();
    const QVariantList articles{
        QVariantMap{{"name", "Vellum Serif Regular"}, {"materialnr", "101"}, {"format", "OT"}, {"licensecount", "1"}},
        QVariantMap{{"name", "Vellum Serif Italic"}, {"materialnr", "102"}, {"format", "OT"}, {"licensecount", "1"}}};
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
    save(&downloads, output, QStringLiteral("store-downloads-empty"));
    for (const char *name : {"Order No. 10342", "Quarry Sans Bold"}) {
        auto *item = new StoreDownloadObject({{"name", QString::fromLatin1(name)}}, StoreDownloadObject::OrderDownload);
        controller.downloads().addItem(item);
        item->switchToIdleMode();
    }
    emit controller.statusChanged();
    QApplication::processEvents();
    save(&downloads, output, QStringLiteral("store-downloads"));
    controller.downloads().removeAllItems();
}

// A made-up catalogue for the store window's views.
QVariantList storeFamilies()
{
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
        const int width = int((tile->width() - 20) * 1.5);
        QImage image(qMax(width, 60), 90, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, tile->entry().title);
        painter.end();
        tile->setImage(image);
    }
}

// The store area: the search with its results and previews, and the family browser.
void saveStoreWindow(const QString &output)
{
    StoreController &controller = StoreController::sharedController();
    StoreWindow store(controller);
    store.resize(900, 720);
    store.show();
    save(&store, output, QStringLiteral("store-idle"));

    controller.switchToViews(StoreController::SearchForm, StoreController::ResultList, StoreController::Preview);
    controller.searchTextChanged(StoreSearchForm::Text, QStringLiteral("vellum quarry"));
    controller.resultModel().setRootItem(StoreItem::storeItemWithArray(storeFamilies()));
    store.resultList()->expandAll();
    store.resultList()->selectionModel()->select(
        controller.resultModel().index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QThread::msleep(100);
    QApplication::processEvents();
    paintTiles(store);
    QApplication::processEvents();
    save(&store, output, QStringLiteral("store-search"));
    store.showCharacterSetInfo(QStringLiteral("SmallCaps"));
    QApplication::processEvents();
    save(store.characterSetInfoWindow(), output, QStringLiteral("store-characterset-info"));
    store.characterSetInfoWindow()->close();

    controller.switchToViews(StoreController::Browser, StoreController::BrowserResultList, StoreController::Preview);
    StoreBrowserModel &browser = controller.browserModel();
    browser.setRootRequested();
    const auto group = [](const char *name, const char *id, const char *code) {
        return QVariantMap{{"name", name}, {"id", id}, {"code", code}};
    };
    browser.setChildren({}, {group("Sans Serif", "1", "313"), group("Serif", "2", "313"), group("Script", "3", "313")});
    browser.setChildren(browser.index(1, 0), {group("Vellum Serif", "101", ""), group("Quarry Sans", "102", "")});
    store.browser()->setCurrentIndex(browser.index(0, 0, browser.index(1, 0)));
    controller.browserResultModel().setRootItem(StoreItem::storeItemWithArray({storeFamilies().first()}));
    store.browserResultList()->expandAll();
    QApplication::processEvents();
    save(&store, output, QStringLiteral("store-browse"));
}

// editor; then the application quits.
// The font-server windows against a loopback server: the connect sheet, the server window
// before and after the login, the login sheet and the password sheet.
void saveServerWindows(MainWindowFrame *main, const QString &output)
{
    {
        ConnectServerSheet connectSheet(main);
        connectSheet.hostField()->setText(QStringLiteral("fonts.studio.example"));
        connectSheet.show();
        save(&connectSheet, output, QStringLiteral("server-connect"));
    }
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-screenshots";
    accounts.directoryDomains = "STUDIO";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    VLServerSession *session = nullptr;
    QString error;
    if (!VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), peer.port(), &error, false, &session)
        || !session) {
        std::fprintf(stderr, "no server session: %s\n", qPrintable(error));
        return;
    }
    {
        ServerSessionWindow window(session);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        save(&window, output, QStringLiteral("server-window"));
        {
            ServerLoginSheet login(session, &window);
            login.show();
            save(&login, output, QStringLiteral("server-login"));
        }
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
        session->logout();
    }
    VLServerSessions::shared().removeAll();
}

void saveOtherWindows(ApplicationDelegate &delegate, MainWindowFrame *main, const QString &output)
{
    saveServerWindows(main, output);
    saveInspectionWindows(main, output);
    saveSetsWindows(main, output);
    saveStoreWindows(main, output);
    saveStoreWindow(output);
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
        configuration.show();
        save(&configuration, output, QStringLiteral("configuration-import"));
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
        // The print window for the selected fonts, with the header and then a content
        // component chosen on its page.
        auto *inspect = main->findChild<InspectWindows *>();
        QList<PrintFacePtr> faces;
        for (const FontPtr &font : inspect ? inspect->selectedFaces() : FontList())
            if (PrintFacePtr face = PrintFace::fromFont(font))
                faces.append(face);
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
            QMouseEvent twice(QEvent::MouseButtonDblClick, middle, counter->mapToGlobal(middle), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(counter, &twice);
            save(&print, output, QStringLiteral("print-pagecounter"));
            counter->setText(QString::number(print.preview()->pageCount()));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(counter, &enter);
            save(&print, output, QStringLiteral("print-lastpage"));
            print.goToPage(0);
        }
        const PageConfigModel &page = print.pageView()->model();
        if (page.rowCount() > 2) {
            const QPointF centre = page.frame({1, 0}).center();
            QMouseEvent press(QEvent::MouseButtonPress, centre, print.pageView()->mapToGlobal(centre),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(print.pageView(), &press);
            save(&print, output, QStringLiteral("print-component"));
        }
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
                    // The inspection windows show the list's selection: the first font.
                    QTreeView *fonts = window->fontView();
                    if (fonts->model()->rowCount() > 0)
                        fonts->setCurrentIndex(fonts->model()->index(0, 0));
                    QApplication::processEvents();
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
    WebPreviewInstall::prepareProcess();
    TPXApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(TYPARIUM_RESOURCES_DIR)
                            + QStringLiteral("/desktop/icons/com.velmora.Typarium-256.png")));
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    fontFolder() = QString::fromLocal8Bit(argv[2]);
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
