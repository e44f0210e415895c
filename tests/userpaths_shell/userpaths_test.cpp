// Typarium as a user meets it: started through its own start-up code (the application object
// and the delegate main() makes), in the test's private HOME, with real fonts and documents,
// driven by input events on the windows it shows.
#include "menuwalk.h"
#include "runningapp.h"
#include "shellpaths.h"
#include "platform/paths.h"
#include "testenv.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"
#include "browser/librarycontroller.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/font.h"
#include "library/prompt.h"
#include "maintenance/widgets/conflictsview.h"
#include "additions/userdefaults.h"
#include "shell/documentopener.h"
#include "sets/smartseteditormodel.h"
#include "shell/menucommands.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "browser/widgets/previewtableview.h"
#include "browser/widgets/toolbar.h"
#include "shell/widgets/tpxapplication.h"
#include "inspect/infowindowmanager.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/infowindow.h"
#include "additions/widgets/windowgeometry.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QMetaMethod>
#include <QItemSelectionModel>
#include <QDesktopServices>
#include <QClipboard>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTextBrowser>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace userpaths_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;
using namespace ShellPaths;

// Answers, from the event loop it turns, the import panel Ctrl+O is about to open: the report
// asked for and `names` chosen in `folder`; `*answered` once done. A failed step closes the
// panel, so that the test ends instead of waiting on it.
void answerImportPanel(MainWindowFrame *frame, const QString &folder, const QString &names, bool *answered)
{
    QTimer::singleShot(0, frame, [folder, names, answered] {
        QFileDialog *panel = nullptr;
        const auto closeOnFailure = qScopeGuard([&] {
            if (!*answered && panel)
                panel->reject();
        });
        ASSERT_TRUE(waitUntil([&] { return (panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); }));
        QCheckBox *report = nullptr;
        for (QCheckBox *box : panel->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("Show the import report"))
                report = box;
        ASSERT_TRUE(report);
        if (!report->isChecked())
            QTest::mouseClick(report, Qt::LeftButton);
        chooseInPanel(panel, folder, names);
        *answered = true;
    });
}

// The import report's sheet once it shows, else nullptr.
QWidget *importReportSheet(int timeoutMs = 30000)
{
    QWidget *sheet = nullptr;
    waitUntil([&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->inherits("ImportReportSheet") && window->isVisible())
                sheet = window;
        return sheet != nullptr;
    }, timeoutMs);
    return sheet;
}

} // namespace

// A font folder that a package adds to fontconfig's configuration (TeX's, for one) is a
// system folder: its fonts are active, stay active after a restart, and cannot be
// deactivated; the user's own fonts can.
// The character names of a new library are not written before the window shows, but they
// are there soon after.
TEST(UserPathsShell, TheLibraryHasItsCharacterNamesOnceTheWindowIsUp)
{
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isVisible());
        const auto nameOfA = [] {
            SqlRows rows;
            DBController::sharedController().queryRows(
                QStringLiteral("SELECT unicodeName FROM charinfo WHERE character = 65;"), &rows);
            return rows;
        };
        EXPECT_TRUE(waitUntil([&] { return nameOfA() == SqlRows{{QStringLiteral("LATIN CAPITAL LETTER A")}}; }))
            << nameOfA().size();
    });
}

TEST(UserPathsShell, FontsOfConfiguredSystemFoldersAreShownActiveAndCannotBeDeactivated)
{
    const QString root = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.."));
    const QString texFonts = root + QStringLiteral("/texmf/fonts/opentype");
    const QString texFont = copyInto(texFonts, "TypariumSans-Bold.otf");
    const QString ownFont = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumTest-Regular.ttf");
    const QString conf = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/fontconfig/conf.d");
    QDir().mkpath(conf);
    QFile file(conf + QStringLiteral("/65-fonts-texmf.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n  <dir>" + QFile::encodeName(root + QStringLiteral("/texmf/fonts")) + "</dir>\n</fontconfig>\n");
    file.close();

    const auto texContainer = [&] { return FontController::sharedController().containerForPath(texFont); };
    runApplication({texFont, ownFont}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->isVisible());
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        ASSERT_TRUE(sources);
        // The System Fonts item is in the list, and the Fonts item shows the system's fonts.
        EXPECT_TRUE(rowShowing(sources, QStringLiteral("System Fonts")).isValid());
        const QModelIndex fonts = rowShowing(sources, QStringLiteral("Fonts"));
        ASSERT_TRUE(fonts.isValid());
        click(sources, fonts);
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        ASSERT_TRUE(libraryShows(frame, QStringLiteral("Typarium Test")));

        ASSERT_TRUE(texContainer());
        EXPECT_TRUE(texContainer()->isInSystemFolder());
        EXPECT_TRUE(texContainer()->isActive());

        // Deactivate is disabled for the system's font, and enabled for an active own font.
        QAction *deactivate = frame->actionNamed(QStringLiteral("deactivateSelection:"));
        QAction *activate = frame->actionNamed(QStringLiteral("activateSelection:"));
        ASSERT_TRUE(deactivate && activate);
        ShellPaths::activate(frame);
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        frame->validateAll();
        EXPECT_FALSE(deactivate->isEnabled());
        EXPECT_FALSE(activate->isEnabled()) << "a system font is never activated twice";

        click(list, rowShowing(list, QStringLiteral("Typarium Test")));
        frame->validateAll();
        const FontContainerPtr own = FontController::sharedController().containerForPath(ownFont);
        ASSERT_TRUE(own);
        EXPECT_TRUE(own->isActive() ? deactivate->isEnabled() : activate->isEnabled());
    });

    // After a restart the system's font is still reported active.
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        ASSERT_TRUE(texContainer());
        EXPECT_TRUE(texContainer()->isInSystemFolder());
        EXPECT_TRUE(texContainer()->isActive());
    });
}

// The document fonts window: File > Detect Fonts in Documents opens it with its panel, the
// Add button opens the panel again, a chosen PDF is scanned, and a set made of its fonts is
// selected in the source list at once. A PDF opened from the file manager is scanned too.
TEST(UserPathsShell, DocumentsAreAddedScannedAndTheirSetShownAtOnce)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumTest-Regular.ttf");
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    const QString poster = writePdf(documents + QStringLiteral("/Poster.pdf"), font);
    const QString flyer = writePdf(documents + QStringLiteral("/Flyer.PDF"), font);

    runApplication({font}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Test")); }));
        activate(frame);
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+Shift+O")));

        QWidget *window = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (window = topLevelNamed("documentFontsWindow")) && window->isVisible(); }));
        auto choose = [&](const QString &path) {
            QFileDialog *panel = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (panel = findIn<QFileDialog>(window, "detectFontsPanel")) && panel->isVisible(); }));
            EXPECT_EQ(panel->windowTitle(), QStringLiteral("Detect Fonts in Documents"));
            chooseInPanel(panel, QFileInfo(path).path(), QFileInfo(path).fileName());
        };
        choose(poster);
        auto *list = findIn<QListView>(window, "documentsList");
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        EXPECT_TRUE(rowShowing(list, QStringLiteral("Poster.pdf")).isValid());

        // The set of the document's fonts is selected in the source list.
        auto *createSet = findIn<QPushButton>(window, "createSetButton");
        if (!createSet)
            for (QPushButton *button : window->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Create Set"))
                    createSet = button;
        ASSERT_TRUE(createSet);
        ASSERT_TRUE(createSet->isEnabled());
        QTest::mouseClick(createSet, Qt::LeftButton);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        EXPECT_TRUE(sources->currentIndex().data().toString().contains(QStringLiteral("Poster.pdf")));
        const SourceItemPtr selected = delegate.sources()->selectedSet();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->title(), QStringLiteral("Poster.pdf"));
        EXPECT_EQ(selected->type(), 7);
        EXPECT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Test")); }));

        // The Add button opens the panel again.
        auto *add = findIn<QPushButton>(window, "addDocumentsButton");
        ASSERT_TRUE(add);
        QTest::mouseClick(add, Qt::LeftButton);
        choose(flyer);
        EXPECT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }));

        // A PDF handed over by the file manager (extension in capitals) is scanned, not imported.
        window->close();
        delegate.documentOpener()->openFiles({flyer});
        EXPECT_TRUE(waitUntil([&] { return window->isVisible() && list->model()->rowCount() >= 1; }));
        EXPECT_TRUE(rowShowing(list, QStringLiteral("Flyer.PDF")).isValid());
    });
}

// Closing the main window while an information window is open keeps Typarium running; the
// information window closes with Escape, and with no window left Typarium quits.
TEST(UserPathsShell, ClosingTheMainWindowKeepsTypariumWhileAnotherWindowIsOpen)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    bool quitWithTheLastWindow = false;
    const int status = runApplication({font}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        activate(frame);
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+I")));
        QWidget *info = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->inherits("InfoWindow") && window->isVisible())
                    info = window;
            return info != nullptr;
        }));
        // On the screen, and beside the main window where the screen has room for both.
        const QRect screen = frame->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(info->geometry())) << info->geometry().x() << "," << info->geometry().y();
        if (screen.width() >= frame->frameGeometry().width() + info->frameGeometry().width() + 16) {
            EXPECT_FALSE(frame->frameGeometry().intersects(info->frameGeometry()));
        }

        frame->close();
        QTest::qWait(100);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_TRUE(info->isVisible());
        EXPECT_FALSE(delegate.isQuitting());

        activate(info);
        QTest::keyClick(info, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !info->isVisible(); }));
        quitWithTheLastWindow = waitUntil([&] { return delegate.isQuitting(); });
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(quitWithTheLastWindow);
}

// A host plug-in's requests while the application runs: the fonts it has activated are filed
// under the host in "Plug-In Requests", and its show request opens their information window.
TEST(UserPathsShell, HostPluginRequestsAreFiledInTheSourceListAndShown)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("plugInsActivateAutomatically"));
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showFontRequests"));
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        AppleEventsController &events = AppleEventsController::sharedController();
        const QString reply = events.handleAppleEvent(
            QStringLiteral("VTPX"), QStringLiteral("****"),
            QStringLiteral("<cmd>fontRequest</cmd>\n<targetApp>8BIM</targetApp>\n<targetClass>TPS9</targetClass>\n"
                           "<targetPid>%1</targetPid>\n<font>\n<psName>TypariumSans-Bold</psName>\n</font>\n")
                .arg(QCoreApplication::applicationPid()));
        EXPECT_TRUE(reply.contains(QStringLiteral("<count>1</count>"))) << reply.toStdString();
        waitForImports();
        const QList<FontSet::Ptr> filed = HostActivation::requestSets(true);
        ASSERT_EQ(filed.size(), 1);
        EXPECT_EQ(filed[0]->applicationPath(), QCoreApplication::applicationFilePath());
        EXPECT_EQ(filed[0]->containers().size(), 1);
        EXPECT_TRUE(waitUntil([&] { return rowShowing(frame->sourceView(), filed[0]->title()).isValid(); }));

        events.handleAppleEvent(QStringLiteral("VTPX"), QStringLiteral("****"),
                                QStringLiteral("<cmd>showRequest</cmd>\n<font>\n<psName>TypariumSans-Bold</psName>\n"
                                               "</font>\n"));
        QWidget *info = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->inherits("InfoWindow") && window->isVisible())
                    info = window;
            return info != nullptr;
        }));
        EXPECT_TRUE(info->windowTitle().contains(QStringLiteral("Typarium Sans"))) << info->windowTitle().toStdString();
        info->close();
    });
}

// Every command of the menus has its handler; with the source list focused its selected item
// is the selection the commands act on.
TEST(UserPathsShell, EveryMenuCommandHasItsHandlerAndTheSourceListIsATarget)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        frame->validateAll();
        for (const MenuCommand &command : menuCommands()) {
            QAction *action = frame->actionNamed(command.action);
            ASSERT_TRUE(action) << command.action.toStdString();
            EXPECT_TRUE(frame->hasHandler(command.action))
                << command.action.toStdString() << " (" << command.title.toStdString() << ") has no handler";
        }

        // With the source list focused its selected item is the selection: a set of fonts
        // is; the whole library ("Fonts") is not for activation, but it can be printed.
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        const auto enabled = [&](const char *action) {
            frame->validateAll();
            return frame->actionNamed(QLatin1String(action))->isEnabled();
        };
        ShellPaths::activate(frame);
        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        sources->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), sources);
        EXPECT_TRUE(enabled("print:"));
        EXPECT_FALSE(enabled("activateSelection:"));
        EXPECT_FALSE(enabled("deactivateSelection:"));
        // The import made a set of the opened file: selected, its fonts can be printed and
        // switched on or off as one, by the menu's key.
        SourceItemPtr set;
        for (const SourceItemPtr &item : delegate.sources()->visibleRows())
            if (item->type() == 7)
                set = item;
        ASSERT_TRUE(set);
        click(sources, delegate.sources()->indexForItem(set.get()));
        sources->setFocus();
        ASSERT_EQ(delegate.sources()->selectedSet(), set);
        EXPECT_TRUE(enabled("print:"));
        const FontContainerPtr container = FontController::sharedController().containerForPath(font);
        ASSERT_TRUE(container);
        const bool wasActive = container->isActive();
        const char *command = wasActive ? "deactivateSelection:" : "activateSelection:";
        ASSERT_TRUE(enabled(command));
        EXPECT_FALSE(enabled(wasActive ? "activateSelection:" : "deactivateSelection:"));
        activate(frame);
        sources->setFocus();
        QTest::keySequence(frame, frame->actionNamed(QLatin1String(command))->shortcut());
        EXPECT_TRUE(waitUntil([&] { return container->isActive() != wasActive; }));
    });
}

namespace {

// Answers every question with its last button, the one that commits least, and counts what
// the application told the user.
class CountingPrompt : public Prompt
{
public:
    int alert(const QString &, const QString &, const QStringList &buttons, Style) override
    {
        ++told;
        return int(buttons.size()) - 1;
    }
    // A folder panel the user leaves without choosing.
    QString chooseFolder(const QString &, const QString &, const QString &, const QString &) override
    {
        ++told;
        return {};
    }
    void beep() override
    {
        ++told;
        ++beeps;
    }
    int told = 0;
    int beeps = 0;
};

// What the desktop was asked to open, in place of its file manager and browser.
class OpenedAddresses : public QObject
{
    Q_OBJECT
public:
    OpenedAddresses()
    {
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedAddresses() override
    {
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    int opened = 0;

public slots:
    void open(const QUrl &) { ++opened; }
};

// Everything a command can do that a user notices: a window that opens or closes or changes
// its state, a question or a message (also one in a window of its own), a preference, the
// lists' contents, selection and open rows, the focus, the clipboard, a page or folder opened,
// a file on the desktop, work of the library engine, the quit.
class Effects : public QObject
{
public:
    Effects(MainWindowFrame *frame, ApplicationDelegate &delegate, const QString &openedLog)
        : m_frame(frame), m_delegate(delegate), m_openedLog(openedLog)
    {
        const auto count = [this] { ++m_signals; };
        connect(qApp, &QApplication::focusChanged, this, count);
        connect(&UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, this, count);
        connect(QApplication::clipboard(), &QClipboard::dataChanged, this, count);
        for (QAbstractItemView *view : frame->findChildren<QAbstractItemView *>()) {
            if (QAbstractItemModel *model = view->model()) {
                connect(model, &QAbstractItemModel::modelReset, this, count);
                connect(model, &QAbstractItemModel::layoutChanged, this, count);
                connect(model, &QAbstractItemModel::rowsInserted, this, count);
                connect(model, &QAbstractItemModel::rowsRemoved, this, count);
                connect(model, &QAbstractItemModel::dataChanged, this, count);
            }
            if (QItemSelectionModel *selection = view->selectionModel())
                connect(selection, &QItemSelectionModel::currentChanged, this, count);
            if (auto *tree = qobject_cast<QTreeView *>(view)) {
                connect(tree, &QTreeView::expanded, this, count);
                connect(tree, &QTreeView::collapsed, this, count);
            }
        }
        // Questions in windows of their own are answered as a user leaving them would.
        connect(&m_modals, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++m_signals;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_modals.start(20);
    }

    void begin()
    {
        m_signals = 0;
        m_toldBefore = prompt.told;
        m_openedBefore = addresses.opened;
        m_windowsBefore = windows();
        m_logBefore = QFileInfo(m_openedLog).size();
        m_drawnBefore = drawn();
        m_desktopBefore = desktop();
    }
    bool seen() const
    {
        return m_signals > 0 || prompt.told != m_toldBefore || addresses.opened != m_openedBefore
               || windows() != m_windowsBefore || QFileInfo(m_openedLog).size() != m_logBefore
               || desktop() != m_desktopBefore
               || FontController::sharedController().isWorking()
               || FontController::sharedController().isActivatingOrDeactivatingFonts() || m_delegate.isQuitting()
               || drawn() != m_drawnBefore;
    }
    // What the main window's lists show, as drawn now (a label's colour, a set's counter).
    QList<QImage> drawn() const
    {
        QList<QImage> images;
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_frame->sourceView()),
                                        static_cast<QAbstractItemView *>(m_frame->fontView()),
                                        static_cast<QAbstractItemView *>(m_frame->previewTable())})
            if (view && view->isVisible())
                images << view->viewport()->grab().toImage();
        if (QWidget *pane = m_frame->informationPane(); pane && pane->isVisible())
            images << pane->grab().toImage();
        return images;
    }
    static QStringList desktop()
    {
        return QDir(Paths::desktopDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The visible windows with their states and titles.
    QStringList windows() const
    {
        QStringList shown;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup)
                shown << QStringLiteral("%1 %2 %3")
                             .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle())
                             .arg(int(window->windowState()));
        shown.sort();
        return shown;
    }

    CountingPrompt prompt;
    OpenedAddresses addresses;

private:
    MainWindowFrame *m_frame;
    ApplicationDelegate &m_delegate;
    QString m_openedLog;
    QTimer m_modals;
    int m_signals = 0;
    int m_toldBefore = 0;
    int m_openedBefore = 0;
    qint64 m_logBefore = 0;
    QStringList m_windowsBefore;
    QList<QImage> m_drawnBefore;
    QStringList m_desktopBefore;
};

// Whether the signal has a receiver: asked of the object as it stands in the application.
struct SignalPeek : QObject
{
    using QObject::isSignalConnected;
};

// The signals our own widgets and cells send when the user asks for something (a request, a
// click, a link, a chosen or typed value, a command) that nothing in the application listens
// to, as "Class::signal (object)". Signals that wait for the store or server clients are
// served by them.
QStringList unconnectedSignals(const QList<QPointer<QObject>> &objects)
{
    static const QRegularExpression asked(
        QStringLiteral("Requested|[Cc]lick|Link|triggered|[Aa]ctivated|[Cc]hosen|[Tt]yped|[Ee]dited|[Cc]ommand|[Pp]age"));
    const auto connected = &SignalPeek::isSignalConnected;
    QStringList loose;
    for (QObject *object : objects) {
        if (!object || !(object->isWidgetType() || qobject_cast<QAbstractItemDelegate *>(object)))
            continue;
        for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
            const QByteArray name = meta->className();
            // Qt's own classes and everything above them.
            if (name.size() > 1 && name.at(0) == 'Q' && QChar::isUpper(name.at(1)))
                break;
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                const QString signature = QString::fromLatin1(method.methodSignature());
                if (method.methodType() != QMetaMethod::Signal || !asked.match(QString::fromLatin1(method.name())).hasMatch()
                    || (object->*connected)(method))
                    continue;
                loose << QStringLiteral("%1::%2 (%3)").arg(QString::fromLatin1(name), signature, object->objectName());
            }
        }
    }
    loose.removeDuplicates();
    return loose;
}

} // namespace

// Every command the menus enable does something a user notices, from the state a user is in
// with a font selected in the list (families grouped, so that rows open and close); the
// signals the windows send for the user's clicks and keys all reach the application.
TEST(UserPathsShell, EveryEnabledCommandDoesSomethingAndTheWindowsAreWiredUp)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    const QString other = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    // The help pages go to a browser that notes them.
    const QString bin = QDir::homePath() + QStringLiteral("/bin");
    const QString opened = QDir::homePath() + QStringLiteral("/opened");
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("familyView"));
    // Removals ask first, and are declined: the fonts stay for the next command.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("confirmDelete"));

    runApplication({font, other}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        Effects effects(frame, delegate, opened);
        Prompt::setCurrent(&effects.prompt);
        const auto restorePrompt = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        QList<QPointer<QObject>> wired;
        const auto keep = [&](QWidget *window) {
            wired << window;
            for (QObject *child : window->findChildren<QObject *>())
                wired << child;
        };
        // The user's place before each command: the main window in front, the library's list
        // focused with a family's font selected.
        const auto settle = [&] {
            for (int i = 0; i < 3 && QApplication::activeModalWidget(); ++i)
                QTest::qWait(30);
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window != frame && window->isVisible() && window->isWindow()) {
                    keep(window);
                    window->close();
                }
            if (frame->isMinimized() || !frame->isVisible())
                frame->bringForward();
            if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("minitpxIsPreferedWindow")))
                frame->miniController()->changeToNormalWindow();
            waitUntil([] {
                return !FontController::sharedController().isWorking()
                       && !FontController::sharedController().isActivatingOrDeactivatingFonts();
            });
            activate(frame);
            click(sources, rowShowing(sources, QStringLiteral("Fonts")));
            // Families grouped, the family selected: its row opens and closes.
            if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")))
                frame->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
            waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }, 3000);
            click(list, rowShowing(list, QStringLiteral("Typarium Wide")));
            list->setFocus();
            QTest::qWait(20);
        };
        settle();
        list->collapseAll();
        keep(frame);
        QStringList idle;
        for (const MenuCommand &command : menuCommands()) {
            // Quitting ends the run: it comes last. Closing a window wants one of its own.
            if (command.action == QLatin1String("terminate:"))
                continue;
            settle();
            if (command.action == QLatin1String("performClose:")) {
                frame->actionNamed(QStringLiteral("showKeyboardViewer:"))->trigger();
                waitUntil([] { return QApplication::activeWindow() && QApplication::activeWindow()->inherits("KeyboardViewerWindow"); }, 3000);
            }
            frame->validateAll();
            QAction *action = frame->actionNamed(command.action);
            if (!action->isEnabled())
                continue;
            effects.begin();
            action->trigger();
            if (!waitUntil([&] { return effects.seen(); }, 3000))
                idle << command.action;
        }
        EXPECT_TRUE(idle.isEmpty()) << "enabled, but they do nothing: " << idle.join(u' ').toStdString();

        settle();
        const QStringList loose = unconnectedSignals(wired);
        EXPECT_TRUE(loose.isEmpty()) << "nothing listens to: " << loose.join(QStringLiteral("\n")).toStdString();

        effects.begin();
        frame->actionNamed(QStringLiteral("terminate:"))->trigger();
        EXPECT_TRUE(waitUntil([&] { return delegate.isQuitting(); }));
    });
}

// Every entry of the context menus of the source list (each of its rows and below them), the
// font list and the preview table, and every item the toolbar can carry, reaches a handler;
// each one enabled, chosen as a user chooses it, does something a user notices and is not
// refused.
TEST(UserPathsShell, EveryContextMenuEntryAndToolbarItemHasItsHandlerAndDoesSomething)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    const QString other = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    const QString third = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumTest-Regular.ttf");
    const QString bin = QDir::homePath() + QStringLiteral("/bin");
    const QString opened = QDir::homePath() + QStringLiteral("/opened");
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("familyView"));
    defaults.setBool(true, QStringLiteral("confirmDelete"));
    // The sets show how many fonts they hold.
    defaults.setBool(true, QStringLiteral("showInfoBadges"));
    // The information pane shows the selected font's rating and label.
    defaults.setBool(true, QStringLiteral("informationVisible"));
    // The preview under the list, so that its table has rows to click.
    defaults.setInteger(1, QStringLiteral("previewVisible"));

    runApplication({font, other, third}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        PreviewTableView *preview = frame->previewTable();
        ASSERT_TRUE(sources && list && preview);
        Effects effects(frame, delegate, opened);
        Prompt::setCurrent(&effects.prompt);
        const auto restorePrompt = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        MainToolbar *toolbar = frame->mainToolbar();
        ASSERT_TRUE(toolbar);

        // The user's place before each choice: the main window in front, the library's family
        // selected in the focused list.
        const auto settle = [&](const QString &sourceTitle, const QString &family) {
            for (int i = 0; i < 3 && QApplication::activeModalWidget(); ++i)
                QTest::qWait(30);
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window != frame && window->isVisible() && window->isWindow()
                    && window->windowType() != Qt::ToolTip)
                    window->close();
            if (frame->isMinimized() || !frame->isVisible())
                frame->bringForward();
            if (defaults.boolForKey(QStringLiteral("minitpxIsPreferedWindow")))
                frame->miniController()->changeToNormalWindow();
            waitUntil([] {
                return !FontController::sharedController().isWorking()
                       && !FontController::sharedController().isActivatingOrDeactivatingFonts();
            });
            frame->raise();
            frame->activateWindow();
            if (!QTest::qWaitForWindowActive(frame, 1000))
                QApplication::setActiveWindow(frame);
            if (defaults.integerForKey(QStringLiteral("previewVisible")) != 1)
                defaults.setInteger(1, QStringLiteral("previewVisible"));
            click(sources, rowShowing(sources, sourceTitle));
            if (!defaults.boolForKey(QStringLiteral("familyView")))
                frame->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
            waitUntil([&] { return libraryShows(frame, family); }, 3000);
            click(list, rowShowing(list, family));
            list->setFocus();
            QTest::qWait(20);
        };

        // Where a user right-clicks: each row of the source list and below them, a font of the
        // library and of a set, a row of the preview table and below its rows.
        struct Place
        {
            QString where;
            QString source;                  // the source list's item before the click
            QString family;                  // the font list's row selected before the click
            QAbstractItemView *view;
            std::function<QPoint()> at;      // in the view's viewport
        };
        const QString wide = QStringLiteral("Typarium Wide");
        settle(QStringLiteral("Fonts"), wide);
        QList<Place> places;
        QString setTitle;
        for (const SourceItemPtr &item : delegate.sources()->visibleRows()) {
            const QModelIndex row = delegate.sources()->indexForItem(item.get());
            if (!row.isValid())
                continue;
            const QString title = row.data().toString();
            if (item->type() == 7 && setTitle.isEmpty())
                setTitle = title;
            places.append({QStringLiteral("source list: ") + title, QStringLiteral("Fonts"), wide, sources, [sources, title] {
                               const QModelIndex shown = rowShowing(sources, title);
                               sources->scrollTo(shown);
                               return sources->visualRect(shown).center();
                           }});
        }
        ASSERT_FALSE(setTitle.isEmpty());
        // Below the last row, while the rows leave room there.
        const auto belowTheRows = [sources] {
            QModelIndex last = sources->indexAt(QPoint(10, 2));
            for (QModelIndex next = last; next.isValid(); next = sources->indexBelow(next))
                last = next;
            const int bottom = last.isValid() ? sources->visualRect(last).bottom() : 0;
            return bottom + 8 < sources->viewport()->height() ? QPoint(10, sources->viewport()->height() - 3) : QPoint();
        };
        places.append({QStringLiteral("source list: below the rows"), setTitle, wide, sources, belowTheRows});
        // Each place has a family of its own, so that one place's choices leave the next its own.
        const auto onFont = [list](const QString &family) {
            return [list, family] {
                const QModelIndex row = rowShowing(list, family);
                list->scrollTo(row);
                return list->visualRect(row).center();
            };
        };
        places.append({QStringLiteral("font list"), QStringLiteral("Fonts"), wide, list, onFont(wide)});
        places.append({QStringLiteral("font list of a set"), setTitle, QStringLiteral("Typarium Sans"), list,
                       onFont(QStringLiteral("Typarium Sans"))});
        places.append({QStringLiteral("preview table"), QStringLiteral("Fonts"), QStringLiteral("Typarium Test"), preview,
                       [preview] { return preview->visualRect(preview->model()->index(0, 0)).center(); }});
        places.append({QStringLiteral("preview table: below the rows"), QStringLiteral("Fonts"), wide, preview,
                       [preview] { return QPoint(10, preview->viewport()->height() - 3); }});

        // A row an earlier choice took away (an empty smart set goes without a question) has no
        // menu any more, nor has the room below the rows once new sets filled it.
        const auto rowIsThere = [&](const Place &place) {
            if (place.where.endsWith(QStringLiteral("source list: below the rows")))
                return !belowTheRows().isNull();
            if (!place.where.startsWith(QStringLiteral("source list: ")))
                return true;
            const QString title = place.where.mid(13);
            for (const SourceItemPtr &item : delegate.sources()->visibleRows())
                if (delegate.sources()->indexForItem(item.get()).data().toString() == title)
                    return true;
            return false;
        };

        const QHash<QString, QString> fileOf{{wide, other}, {QStringLiteral("Typarium Sans"), font},
                                             {QStringLiteral("Typarium Test"), third}};
        const auto setHoldsSelection = [&](const QString &title, const QString &family) {
            const FontContainerPtr selected = FontController::sharedController().containerForPath(fileOf.value(family));
            for (const SourceItemPtr &item : delegate.sources()->visibleRows())
                if (item->title() == title)
                    return selected && item->containers().contains(selected);
            return false;
        };

        // Each menu's entries: a handler for every one; each enabled one chosen in turn.
        QStringList loose, absent, idle, refused, gone;
        int choices = 0;
        for (const Place &place : std::as_const(places)) {
            if (!rowIsThere(place))
                continue;
            settle(place.source, place.family);
            ASSERT_TRUE(place.view->isVisible()) << place.where.toStdString();
            QStringList toChoose;
            const bool shown = MenuWalk::withContextMenu(place.view->viewport(), place.at(), [&](QMenu *menu) {
                loose << MenuWalk::unhandled(frame, menu, place.where);
                // The value already chosen (a checked label or rating) changes nothing again.
                for (QAction *entry : MenuWalk::leaves(menu))
                    if (entry->isEnabled() && !entry->isChecked())
                        toChoose << MenuWalk::pathOf(entry);
            });
            // The section headings have no menu; every other place has one.
            if (!shown && !place.where.startsWith(QStringLiteral("source list: ")))
                absent << place.where;
            for (const QString &entryPath : std::as_const(toChoose)) {
                if (!rowIsThere(place))
                    break;
                const QString name = place.where + QStringLiteral(": ") + entryPath;
                // A set that holds the fonts already (the duplicate of a set made them its own)
                // takes nothing more.
                if (entryPath.startsWith(QStringLiteral("Add to Set > ")) && setHoldsSelection(entryPath.mid(13), place.family))
                    continue;
                settle(place.source, place.family);
                bool chosen = false;
                int beepsBefore = 0;
                QStringList offered;
                const bool again = MenuWalk::withContextMenu(place.view->viewport(), place.at(), [&](QMenu *menu) {
                    QAction *entry = MenuWalk::entryAt(menu, entryPath);
                    if (!entry || !entry->isEnabled()) {
                        for (QAction *each : MenuWalk::leaves(menu))
                            if (each->isEnabled())
                                offered << MenuWalk::pathOf(each);
                        return;
                    }
                    // As a click on it: the menu closes, then its command runs.
                    menu->close();
                    effects.begin();
                    beepsBefore = effects.prompt.beeps;
                    chosen = true;
                    entry->trigger();
                }, 10000); // it showed before: a loaded machine may take longer after the last command
                if (!chosen) {
                    // Activate and Deactivate change places once one of them ran.
                    if (entryPath == QLatin1String("Activate") || entryPath == QLatin1String("Deactivate"))
                        continue;
                    gone << name + (again ? QStringLiteral(" (offered: ") + offered.join(QStringLiteral(", ")) + u')'
                                          : QStringLiteral(" (no menu)"));
                    continue;
                }
                ++choices;
                // A rating shows only where the user asks for it: the faces carry it.
                const bool rating = entryPath.startsWith(QStringLiteral("Rating > "));
                const int stars = int(entryPath.count(QChar(0x2605)));
                const auto rated = [&] {
                    const FontContainerPtr container = FontController::sharedController().containerForPath(fileOf.value(place.family));
                    if (!rating || !container || container->fonts().isEmpty())
                        return false;
                    for (const FontPtr &face : container->fonts())
                        if (face->rating() != stars)
                            return false;
                    return true;
                };
                if (!waitUntil([&] { return effects.seen() || rated(); }, 3000))
                    idle << name;
                if (effects.prompt.beeps != beepsBefore)
                    refused << name;
            }
        }
        EXPECT_TRUE(absent.isEmpty()) << "no menu: " << absent.join(u',').toStdString();
        EXPECT_TRUE(loose.isEmpty()) << "no handler: " << loose.join(QStringLiteral("\n")).toStdString();
        EXPECT_GT(choices, 20);
        EXPECT_TRUE(gone.isEmpty()) << "no longer offered: " << gone.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(idle.isEmpty()) << "enabled, but they do nothing: " << idle.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(refused.isEmpty()) << "enabled, but refused: " << refused.join(QStringLiteral("\n")).toStdString();

        // The toolbar: every item has its command's handler; each enabled one, clicked, acts.
        QStringList unhandledItems, idleItems;
        for (const ToolbarItemSpec &spec : Toolbar::itemSpecs())
            if (!frame->hasHandler(QString::fromLatin1(spec.action)))
                unhandledItems << QString::fromLatin1(spec.identifier);
        EXPECT_TRUE(unhandledItems.isEmpty()) << "no handler: " << unhandledItems.join(u' ').toStdString();
        int clicked = 0;
        for (const ToolbarItemSpec &spec : Toolbar::itemSpecs()) {
            // The item alone in the toolbar, as a user who customised it has: it fits.
            toolbar->setIdentifiers({QString::fromLatin1(spec.identifier)});
            settle(QStringLiteral("Fonts"), wide);
            frame->validateAll();
            QAction *item = toolbar->itemAction(QString::fromLatin1(spec.identifier));
            ASSERT_TRUE(item) << spec.identifier;
            if (!item->isEnabled())
                continue;
            auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(item));
            ASSERT_TRUE(button && button->isVisible()) << spec.identifier;
            effects.begin();
            QTest::mouseClick(button, Qt::LeftButton);
            ++clicked;
            if (!waitUntil([&] { return effects.seen(); }, 3000))
                idleItems << QString::fromLatin1(spec.identifier);
        }
        EXPECT_GT(clicked, 15);
        EXPECT_TRUE(idleItems.isEmpty()) << "enabled, but they do nothing: " << idleItems.join(u' ').toStdString();
        settle(QStringLiteral("Fonts"), wide);
    });
}

// File > Import Fonts with "Show the import report" checked: the report follows the import and
// names the file that could not be read.
TEST(UserPathsShell, TheImportReportShowsWhenAskedForAndNamesUnreadableFiles)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Incoming");
    copyInto(folder, "TypariumSans-Bold.otf");
    QFile broken(folder + QStringLiteral("/Broken.ttf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("\x00\x01\x00\x00\x00\x09", 6) + QByteArray(64, '\x7f'));
    broken.close();

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        bool answered = false;
        answerImportPanel(frame, folder, QStringLiteral("\"TypariumSans-Bold.otf\" \"Broken.ttf\""), &answered);
        activate(frame);
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+O")));
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        waitForImports();
        QWidget *sheet = importReportSheet();
        ASSERT_TRUE(sheet);
        auto *text = sheet->findChild<QTextBrowser *>();
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("1 file could not be read")))
            << text->toPlainText().toStdString();
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Broken.ttf")));
        EXPECT_TRUE(libraryShows(frame, QStringLiteral("Typarium Sans")));
        sheet->close();
    });
}

// Chosen for import beside a font: a FIFO named as a font, a link to a FIFO, a FIFO named as
// a search metadata file and a metadata file naming a FIFO elsewhere. The import ends, takes
// the font, reports each of the others with what it is, and Typarium then quits as usual.
TEST(UserPathsShell, AnImportAmongFifosEndsAndTheReportSaysWhatTheyAre)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Pipes");
    const QString far = QDir::homePath() + QStringLiteral("/Far");
    copyInto(folder, "TypariumTest-Regular.ttf");
    QDir().mkpath(far);
    for (const QString &fifo : {folder + QStringLiteral("/fifo.ttf"), folder + QStringLiteral("/pipe"),
                                folder + QStringLiteral("/fifo.tpxfont"), far + QStringLiteral("/fifo.otf")})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << fifo.toStdString();
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), folder + QStringLiteral("/link-to-fifo.woff")));
    QFile metadata(folder + QStringLiteral("/points-at-fifo.tpxfont"));
    ASSERT_TRUE(metadata.open(QIODevice::WriteOnly));
    metadata.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>com_velmora_Typarium_PATH</key><string>"
                   + QFile::encodeName(far + QStringLiteral("/fifo.otf"))
                   + "</string></dict></plist>\n");
    metadata.close();

    const int status = runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        bool answered = false;
        answerImportPanel(frame, folder,
                          QStringLiteral("\"TypariumTest-Regular.ttf\" \"fifo.ttf\" \"link-to-fifo.woff\" "
                                         "\"fifo.tpxfont\" \"points-at-fifo.tpxfont\""),
                          &answered);
        activate(frame);
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+O")));
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        waitForImports();
        QWidget *sheet = importReportSheet();
        ASSERT_TRUE(sheet);
        auto *text = sheet->findChild<QTextBrowser *>();
        ASSERT_TRUE(text);
        const QString report = text->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral("1 font was imported regularly"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("4 files could not be read"))) << report.toStdString();
        // Names typed into the panel are imported once, not counted again as already imported.
        EXPECT_TRUE(report.contains(QStringLiteral("0 fonts were already imported"))) << report.toStdString();
        const QString fifo = QStringLiteral(": It is a named pipe (FIFO), not a regular file.");
        for (const QString &path : {folder + QStringLiteral("/fifo.ttf"), folder + QStringLiteral("/link-to-fifo.woff"),
                                    folder + QStringLiteral("/fifo.tpxfont"), far + QStringLiteral("/fifo.otf")})
            EXPECT_TRUE(report.contains(path + fifo)) << path.toStdString() << "\n" << report.toStdString();
        EXPECT_TRUE(libraryShows(frame, QStringLiteral("Typarium Test")));
        sheet->close();
    });
    EXPECT_EQ(status, 0);
}

// Fonts of 4 GB, sparse, whose name, cmap or loca table claims the whole file, imported through
// File > Import: the import ends within seconds, the window answers all along, the report says
// what became of each table, and the files themselves are as they were.
TEST(UserPathsShell, FontsWhoseTableClaimsTheWhole4GBFileImportQuicklyAndTheReportSaysWhatWasCut)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Sparse");
    const QString base = copyInto(QDir::homePath() + QStringLiteral("/Base"), "TypariumTest-Regular.ttf");
    QFile baseFile(base);
    ASSERT_TRUE(baseFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = baseFile.readAll();
    constexpr qint64 kSize = qint64(4) << 30;
    QStringList names;
    for (const char *tag : {"name", "cmap", "loca"}) {
        QByteArray claimed = bytes;
        const int tables = qFromBigEndian<quint16>(claimed.constData() + 4);
        for (int i = 0; i < tables; ++i) {
            char *entry = claimed.data() + 12 + 16 * i;
            if (QByteArray(entry, 4) == tag)
                qToBigEndian<quint32>(quint32(kSize - qFromBigEndian<quint32>(entry + 8) - 16), entry + 12);
        }
        const QString name = QStringLiteral("claims-%1.ttf").arg(QLatin1String(tag));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile out(folder + u'/' + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(claimed);
        ASSERT_TRUE(out.resize(kSize)); // sparse, as truncate -s makes it
        names << QLatin1Char('"') + name + QLatin1Char('"');
    }
    const auto sparseState = [&] {
        QStringList state;
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            QFile file(folder + u'/' + name);
            file.open(QIODevice::ReadOnly);
            state << name + QStringLiteral(" %1 ").arg(file.size()) + QString::fromLatin1(file.read(bytes.size()).toHex().left(64));
        }
        return state;
    };
    const QStringList before = sparseState();

    const int status = runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        bool answered = false;
        answerImportPanel(frame, folder, names.join(QLatin1Char(' ')), &answered);
        activate(frame);
        // From the command to the report: the window's longest pause and the time.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        beat.start(10);
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+O")));
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        QWidget *sheet = importReportSheet(20000);
        ASSERT_TRUE(sheet);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_LT(std::max(longest, clock.elapsed() - last), 1000) << "the window did not answer for " << longest << " ms";
        auto *text = sheet->findChild<QTextBrowser *>();
        ASSERT_TRUE(text);
        const QString report = text->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral("3 files were imported without their damaged parts"))) << report.toStdString();
        for (const char *tag : {"name", "cmap", "loca"})
            EXPECT_TRUE(report.contains(folder + QStringLiteral("/claims-%1.ttf: Its \u201C%1\u201D table claims 4.3 GB, "
                                                                 "more than such a table can hold;").arg(QLatin1String(tag))))
                << tag << "\n" << report.toStdString();
        EXPECT_TRUE(libraryShows(frame, QStringLiteral("Typarium Test")));
        sheet->close();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sparseState(), before);
}

// A preference switched in the preferences window shows at once in the main window.
TEST(UserPathsShell, PreferencesTakeEffectAtOnce)
{
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        ASSERT_TRUE(rowShowing(sources, QStringLiteral("Conflicts")).isValid());
        QAction *preferences = frame->actionNamed(QStringLiteral("showPreferences:"));
        ASSERT_TRUE(preferences);
        activate(frame);
        QTest::keySequence(frame, preferences->shortcut());
        QWidget *window = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (window = topLevelNamed("Preferences")) && window->isVisible(); }));
        auto *conflicts = findIn<QCheckBox>(window, "showConflicts");
        ASSERT_TRUE(conflicts);
        ASSERT_TRUE(conflicts->isVisible());
        ASSERT_TRUE(conflicts->isChecked());
        QTest::mouseClick(conflicts, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !rowShowing(sources, QStringLiteral("Conflicts")).isValid(); }));
        QTest::mouseClick(conflicts, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return rowShowing(sources, QStringLiteral("Conflicts")).isValid(); }));
        window->close();
    });
}

namespace {

// Files dropped on a field of a window, as the file manager drops them: entering, then letting
// go over the field. Answers whether the field took the drop.
bool dropOn(QWidget *field, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPoint middle = field->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &drop);
    return drop.isAccepted();
}

} // namespace

// A folder dropped on the font folder field of the preferences becomes the folder as one
// chosen in the panel would; a file dropped there is refused and changes nothing.
TEST(UserPathsShell, AFolderDroppedOnThePreferencesFontFolderFieldIsTaken)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Type Library");
    QDir().mkpath(folder);
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Incoming"), "TypariumSans-Bold.otf");
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        activate(frame);
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("showPreferences:"))->shortcut());
        QWidget *window = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (window = topLevelNamed("Preferences")) && window->isVisible(); }));
        QAction *importPane = window->findChild<QAction *>(QStringLiteral("Import"));
        auto *toolbar = findIn<QToolBar>(window, "TypariumToolbar");
        ASSERT_TRUE(importPane && toolbar);
        QTest::mouseClick(toolbar->widgetForAction(importPane), Qt::LeftButton);
        auto *field = findIn<QLineEdit>(window, "fontFolderLocation");
        ASSERT_TRUE(field);
        ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
        const QString before = field->text();
        ASSERT_NE(before, folder);

        EXPECT_FALSE(dropOn(field, {file}));
        EXPECT_EQ(field->text(), before);
        // Only the first of several is taken.
        EXPECT_TRUE(dropOn(field, {folder, file}));
        EXPECT_TRUE(waitUntil([&] { return field->text() == folder; })) << field->text().toStdString();
        EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("fontFolderLocation")), folder);
        window->close();
    });
}

// A font whose file was moved shows under Missing Font Files; its file dropped on the new-path
// field is put there and Apply points the library at it.
TEST(UserPathsShell, AMovedFontIsFoundAgainByDroppingItsFileOnTheConflictsView)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    const QString moved = QDir::homePath() + QStringLiteral("/Moved/TypariumWide-Bold.ttf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }));
        const FontContainerPtr container = FontController::sharedController().containerForPath(font);
        ASSERT_TRUE(container);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
        ASSERT_TRUE(QFile::rename(font, moved));

        activate(frame);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        ASSERT_TRUE(sources);
        click(sources, rowShowing(sources, QStringLiteral("Conflicts")));
        auto *view = frame->findChild<ConflictsView *>();
        ASSERT_TRUE(view);
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        QComboBox *kind = view->findChild<QComboBox *>();
        ASSERT_TRUE(kind);
        const int missing = kind->findText(QStringLiteral("Missing Font Files"));
        ASSERT_GE(missing, 0);
        kind->setFocus();
        while (kind->currentIndex() != missing)
            QTest::keyClick(kind, kind->currentIndex() < missing ? Qt::Key_Down : Qt::Key_Up);
        QPushButton *search = nullptr;
        for (QPushButton *button : view->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Search") && button->isVisible())
                search = button;
        ASSERT_TRUE(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QTreeView *list = view->outline();
        ASSERT_TRUE(waitUntil([&] { return rowShowing(list, QStringLiteral("Typarium Wide")).isValid(); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Wide")));

        auto *field = findIn<QLineEdit>(view, "newPath");
        QPushButton *apply = nullptr;
        for (QPushButton *button : view->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Apply"))
                apply = button;
        ASSERT_TRUE(field && apply);
        ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->isEnabled(); }));
        EXPECT_FALSE(apply->isEnabled());
        // A folder is not a font file.
        EXPECT_FALSE(dropOn(field, {QFileInfo(moved).path()}));
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(dropOn(field, {moved}));
        EXPECT_EQ(field->text(), moved);
        ASSERT_TRUE(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return container->path() == moved; })) << container->path().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !rowShowing(list, QStringLiteral("Typarium Wide")).isValid(); }));
    });
}

// The preview pane shows the fonts selected in the list of the selected source, and follows
// when another source is selected.
TEST(UserPathsShell, ThePreviewPaneFollowsTheSelectedSource)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        auto *preview = findIn<QAbstractItemView>(frame, "previewTable");
        ASSERT_TRUE(sources && list && preview);
        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        if (!preview->isVisible()) {
            activate(frame);
            QTest::keySequence(frame, frame->actionNamed(QStringLiteral("togglePreview:"))->shortcut());
        }
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        EXPECT_TRUE(waitUntil([&] { return preview->model()->rowCount() > 0; }));

        // The system's fonts: none of them is the selected font.
        click(sources, rowShowing(sources, QStringLiteral("System Fonts")));
        EXPECT_TRUE(waitUntil([&] { return preview->model()->rowCount() == 0; }));
    });
}

// The source selected at the last quit is selected again at the next start, and its list is
// what the window shows first: a source of the library, a smart set of Sets, and smart sets
// inside a folder and a folder's folder, opened by the user before the selection.
TEST(UserPathsShell, TheSourceSelectedAtQuitIsSelectedAgain)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    struct Case {
        const char *what;
        QStringList folders; // each inside the one before, the first in Sets
        QString smartSet;    // none: "System Fonts"
    };
    const Case cases[] = {
        {"a source of the library", {}, {}},
        {"a smart set of Sets", {}, QStringLiteral("Bold Faces")},
        {"a smart set inside a folder", {QStringLiteral("Studio")}, QStringLiteral("Studio Bold")},
        {"a smart set inside a folder's folder", {QStringLiteral("Clients"), QStringLiteral("Acme")},
         QStringLiteral("Acme Bold")},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.what);
        const QString shown = entry.smartSet.isEmpty() ? QStringLiteral("System Fonts") : entry.smartSet;
        runApplication({font}, [&](ApplicationDelegate &delegate) {
            waitForImports();
            MainWindowFrame *frame = mainWindow();
            ASSERT_TRUE(frame);
            QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
            ASSERT_TRUE(sources);
            if (!entry.smartSet.isEmpty()) {
                // Made as the smart set editor saves a new one, in folders made as New Folder does.
                SourceListOperations operations(*delegate.sources());
                SourceItemPtr parent = delegate.sources()->normalSetsSet();
                for (const QString &folder : entry.folders)
                    parent = operations.addFolder(folder, parent, false).item;
                ASSERT_TRUE(parent);
                SmartSetEditorModel::save(entry.smartSet, {{{"BaseCriteria", 1}, {"SubCriteria", 6}, {"Value", "Bold"}}},
                                          true, *parent, nullptr);
                delegate.sources()->reloadData();
                // Each folder opened as the user opens it: selected, then the Right key.
                click(sources, rowShowing(sources, QStringLiteral("Sets")));
                QTest::keyClick(sources, Qt::Key_Right);
                for (const QString &folder : entry.folders) {
                    const QModelIndex row = rowShowing(sources, folder);
                    ASSERT_TRUE(row.isValid()) << folder.toStdString();
                    click(sources, row);
                    QTest::keyClick(sources, Qt::Key_Right);
                    ASSERT_TRUE(sources->isExpanded(row.siblingAtColumn(0))) << folder.toStdString();
                }
            }
            const QModelIndex row = rowShowing(sources, shown);
            ASSERT_TRUE(row.isValid());
            click(sources, row);
            ASSERT_EQ(delegate.sources()->selectedSet()->title(), shown);
        });
        runApplication({}, [&](ApplicationDelegate &delegate) {
            MainWindowFrame *frame = mainWindow();
            ASSERT_TRUE(frame);
            EXPECT_EQ(delegate.sources()->selectedSet()->title(), shown);
            QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
            EXPECT_EQ(sources->currentIndex().data().toString(), shown);
            // The library's own font is among the bold faces, not among the system's.
            EXPECT_EQ(libraryShows(frame, QStringLiteral("Typarium Sans")), !entry.smartSet.isEmpty());
        });
    }
}

// The slideshow of the selected font starts at a size one can read.
TEST(UserPathsShell, TheSlideshowStartsAtAReadableSize)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        ShellPaths::activate(frame);
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        frame->validateAll();
        QAction *slideshow = frame->actionNamed(QStringLiteral("showSlideShow:"));
        ASSERT_TRUE(slideshow && slideshow->isEnabled());
        slideshow->trigger();
        QWidget *window = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *candidate : QApplication::topLevelWidgets())
                if (candidate->inherits("SlideshowWindow") && candidate->isVisible())
                    window = candidate;
            return window != nullptr;
        }));
        QSpinBox *size = nullptr;
        for (QSpinBox *box : window->findChildren<QSpinBox *>())
            if (box->suffix() == QLatin1String(" pt"))
                size = box;
        ASSERT_TRUE(size);
        EXPECT_GE(size->value(), 24);
        window->close();
    });
}

// A backup opened from the file manager goes to the backup restore, which first asks where
// its fonts go.
TEST(UserPathsShell, ABackupOpenedFromTheFileManagerAsksForItsFontDestination)
{
    const QString backup = QDir::homePath() + QStringLiteral("/Studio.tpxbackup");
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04");
    file.close();
    runApplication({}, [&](ApplicationDelegate &delegate) {
        QString asked;
        QTimer::singleShot(0, qApp, [&] {
            QFileDialog *panel = nullptr;
            if (waitUntil([&] { return (panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); })) {
                asked = panel->windowTitle();
                panel->reject();
            }
        });
        delegate.documentOpener()->openFiles({backup});
        EXPECT_EQ(asked, QStringLiteral("Font File Destination"));
    });
}

// As the administrator with the web engine's sandbox on, the engine would end the whole
// process: Web Preview says why instead, and Typarium keeps running.
TEST(UserPathsShell, WebPreviewThatCannotStartSaysSoAndTypariumKeepsRunning)
{
    if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        GTEST_SKIP() << "the engine can start here";
    runApplication({}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QAction *preview = frame->actionNamed(QStringLiteral("showWebPreview:"));
        ASSERT_TRUE(preview);
        frame->validateAll();
        ASSERT_TRUE(preview->isEnabled());
        preview->trigger();
        QTest::qWait(200);
        EXPECT_FALSE(topLevelNamed("WebPreview"));
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(delegate.isQuitting());
    });
}

} // namespace userpaths_test

#include "userpaths_test.moc"

namespace userpaths_test {

// A new user's first start: the window takes most of the screen, whole on it, with the
// preview and the information pane shown; the list's columns fill its width and the kind
// column shows its words whole. A frame saved larger than the screen (another scale, another
// screen) comes back fitted to it.
TEST(UserPathsShell, TheFirstStartUsesTheScreenAndASavedFrameFitsIt)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    const auto wholeOnScreen = [](MainWindowFrame *frame) {
        const QRect screen = frame->screen()->availableGeometry();
        return screen.contains(frame->geometry().marginsAdded(WindowGeometry::frameMargins(frame)));
    };
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return frame->isVisible(); }));
        const QRect screen = frame->screen()->availableGeometry();
        ASSERT_GE(screen.width(), 1200);
        EXPECT_GE(frame->width(), screen.width() * 8 / 10);
        EXPECT_GE(frame->height(), screen.height() * 8 / 10);
        EXPECT_TRUE(wholeOnScreen(frame));
        EXPECT_TRUE(frame->previewArea()->isVisible());
        EXPECT_TRUE(frame->informationPane()->isVisible());
        // The pane under the source list has room for a font's rows, not three of them.
        const int column = frame->informationPane()->parentWidget()->height();
        EXPECT_GE(frame->informationPane()->height(), column * 3 / 10)
            << frame->informationPane()->height() << " of " << column;

        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        ASSERT_TRUE(sources && list);
        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        QHeaderView *header = list->header();
        int shown = 0;
        for (int section = 0; section < header->count(); ++section)
            if (!header->isSectionHidden(section))
                shown += header->sectionSize(section);
        EXPECT_NEAR(shown, list->viewport()->width(), 2);
        const int kind = RunningApp::columnOf(list, QStringLiteral("formatNameShort"));
        ASSERT_GE(kind, 0);
        const QFontMetrics metrics(list->font());
        for (const QString &word : FontContainer::formatNamesShort())
            EXPECT_GT(header->sectionSize(kind), metrics.horizontalAdvance(word)) << word.toStdString();
    });

    // Saved at twice the size of this screen.
    UserDefaults::standardUserDefaults().setString(QStringLiteral("100 80 3360 2100 0 0 3360 2100"),
                                                   QStringLiteral("NSWindow Frame Typarium Main Window"));
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return frame->isVisible(); }));
        EXPECT_TRUE(wholeOnScreen(frame)) << frame->width() << "x" << frame->height();
        // As large as the screen holds it (not the first start's size again).
        EXPECT_GE(frame->width(), frame->screen()->availableGeometry().width() * 95 / 100);
    });
    // Only fitted, not chosen by the user: the frame stays as it was saved.
    const QString key = QStringLiteral("NSWindow Frame Typarium Main Window");
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(key), QStringLiteral("100 80 3360 2100 0 0 3360 2100"));

    // A frame that fits is kept in units of no scale: at scale 1 the window stands there, at
    // any scale the next normal start finds it as it was.
    const QString fits = QStringLiteral("60 40 1421 916 0 0 1680 1050");
    UserDefaults::standardUserDefaults().setString(fits, key);
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return frame->isVisible(); }));
        EXPECT_TRUE(wholeOnScreen(frame)) << frame->width() << "x" << frame->height();
        if (WindowGeometry::applicationScale() == 1.0) {
            EXPECT_EQ(frame->geometry().size(), QSize(1421, 916));
        }
    });
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(key), fits);
}

// An information window opens whole on the screen, its title bar on it too, whatever frame it
// remembers: one larger than the screen (saved at another scale), one off the screen's right
// and bottom, one off its left and top, one whose title bar would be above the screen.
TEST(UserPathsShell, TheInformationWindowOpensWholeOnTheScreenWhateverFrameItRemembers)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    // The first case as the start-up reads it from the preferences.
    UserDefaults::standardUserDefaults().setString(QStringLiteral("{{100, 80}, {3360, 2100}}"),
                                                   InfoWindowManager::frameKey());
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        activate(frame);
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        const QRect screen = frame->screen()->availableGeometry();
        const struct {
            const char *remembered;
            QRect frame;
        } cases[] = {
            {"larger than the screen", {}},
            {"off the right and bottom", QRect(screen.right() + 400, screen.bottom() + 300, 900, 600)},
            {"off the left and top", QRect(-2000, -1500, 900, 600)},
            {"title bar above the screen", QRect(200, screen.top() - 8, 900, 600)},
            {"as tall as the screen", QRect(200, screen.top(), 900, screen.height())},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.remembered);
            if (!c.frame.isNull())
                InfoWindowManager::shared()->setLastUsedFrame(c.frame);
            activate(frame);
            list->setFocus();
            frame->validateAll();
            QAction *getInfo = frame->actionNamed(QStringLiteral("fontGetInfo:"));
            ASSERT_TRUE(getInfo && getInfo->isEnabled());
            getInfo->trigger();
            QPointer<QWidget> info;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (qobject_cast<InfoWindow *>(window) && window->isVisible())
                        info = window;
                return !info.isNull();
            }));
            QTest::qWait(50);
            const QRect outside = info->geometry().marginsAdded(WindowGeometry::frameMargins(info));
            EXPECT_TRUE(screen.contains(outside))
                << outside.x() << "," << outside.y() << " " << outside.width() << "x" << outside.height() << " on "
                << screen.width() << "x" << screen.height();
            // Its title bar, where the user takes it to move it.
            EXPECT_GE(outside.top(), screen.top());
            EXPECT_GE(info->width(), 300);
            info->close();
            ASSERT_TRUE(waitUntil([&] { return InfoWindowManager::shared()->windows().isEmpty(); }));
        }
    });
}

} // namespace userpaths_test
