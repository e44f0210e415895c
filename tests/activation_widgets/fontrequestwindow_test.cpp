// The window that answers other programs' requests for fonts the library did not activate.
#include "../activation/importtestsupport.h"
#include "../host/sourcelistfixture.h"
#include "eventloop.h"
#include "widgetrenders.h"

#include "activation/appleeventscontroller.h"
#include "activation/hostactivation.h"
#include "activation/widgets/fontrequestwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace fontrequestwindow_test {

namespace {

using Infos = FontQueryController::RequestInfosPtr;

// Builds a request without the bus, to be handed straight to a window's controller. The program
// "Editor" gets the path "/usr/bin/editor". Whether a request still waits is read from its
// thread->isLocked().
Infos request(const QString &app, const QString &name)
{
    auto infos = std::make_shared<FontQueryController::RequestInfos>();
    infos->app = app;
    infos->path = QStringLiteral("/usr/bin/") + app.toLower();
    infos->psName = name;
    return infos;
}

// Writes all four settings, the false ones too, because the defaults are shared by the whole
// process and may hold values from an earlier test. The bus tests ask for names with no font found
// and still need the window to open.
void enableRequests()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, "fontRequestsEnabled");
    defaults.setBool(true, "fontRequestsAllowOther");
    defaults.setBool(false, "fontRequestsAutoActivate");
    defaults.setBool(false, "fontRequestsDontShowIfNoFontFound");
}

// A click on a hidden or disabled button would do nothing and the test would fail somewhere later,
// so that is caught here. The ASSERT leaves only this helper; the calling test goes on.
void click(QAbstractButton *button)
{
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    // Radio buttons and check boxes take clicks on their box and title only: near the left.
    const bool push = qobject_cast<QPushButton *>(button);
    // A check box 20 pixels high, for example, is clicked at (8, 10).
    QTest::mouseClick(button, Qt::LeftButton, {},
                      push ? button->rect().center() : QPoint(8, button->height() / 2));
}

// Requests from the bus, with the default rules, answered by a window of the test's own.
struct BusRequests
{
    // Members are built in this order and destroyed in reverse, so the window is gone before the
    // library is taken down.
    ImportTestLibrary library;
    FontQueryController &queries = FontQueryController::sharedController();
    FontRequestWindow window;

    BusRequests()
    {
        enableRequests();
        queries.reloadDefaultRulesAndCommit(true);
        // The handler keeps a pointer to this object, so the object must stay where it was built
        // for as long as the handler is set.
        FontQueryController::setRequestWindow([this](const Infos &infos) {
            window.controller()->addNewRequest(infos);
        });
    }
    // The destructor's body runs before the members are destroyed, so the handler is cleared while
    // the window still exists.
    ~BusRequests() { FontQueryController::setRequestWindow({}); }
};

} // namespace

TEST(FontRequestWindow, AProgramsRequestForAMissingFontIsIgnoredFromTheWindow)
{
    BusRequests bus;
    FontQueryController &queries = bus.queries;
    FontRequestWindow &window = bus.window;

    // The request thread asks and waits; the window opens on this thread.
    bool answered = false;
    // The request names the test's own process as the asking program. The callback sets a local
    // variable, which is why the test waits for the requests to end before it reads the result.
    queries.handleFontRequest(QStringLiteral("Missing-Font"), QString(),
                              QCoreApplication::applicationPid(), [&] { answered = true; });
    ASSERT_TRUE(turnEventLoopUntil([&] { return window.isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("Missing-Font"));
    EXPECT_FALSE(window.requestTable()->isVisible());
    // Option 0 leads to the ignore page, 1 to activation and 2 to the search. With no font found,
    // 1 is disabled and 0 is checked, so the forward button below goes to the ignore page.
    QAbstractButton *activate = window.options()->button(1);
    EXPECT_EQ(activate->text(), QStringLiteral("Activate (0 Found)"));
    EXPECT_FALSE(activate->isEnabled());
    EXPECT_TRUE(window.options()->button(0)->isChecked());
    // No store this round: the search is never offered.
    EXPECT_FALSE(window.options()->button(2)->isVisible());
    EXPECT_FALSE(window.backButton()->isVisible());
    saveRenders(window, QStringLiteral("h31-fontrequest-initial"));

    click(window.forwardButton());
    EXPECT_EQ(window.pages()->currentIndex(), int(FontRequestController::IgnorePage));
    EXPECT_EQ(window.forwardButton()->text(), QStringLiteral("Ignore"));
    EXPECT_FALSE(window.applyToAllBox()->isEnabled()); // one request only
    // Back and forth keeps the choice.
    click(window.backButton());
    EXPECT_EQ(window.pages()->currentIndex(), int(FontRequestController::InitialPage));
    click(window.forwardButton());
    // Choice 3 makes a rule for this program and this font together: the checks at the end find
    // both fields filled in the new entry.
    click(window.ignoreChoices()->button(3));
    saveRenders(window, QStringLiteral("h31-fontrequest-ignore"));
    EXPECT_FALSE(answered);
    // Return works as the forward button. Until then nothing has been answered, as the line above
    // checks: picking a choice alone ends no request.
    QTest::keyClick(&window, Qt::Key_Return);

    // The request ends on its own thread, so its end has to be awaited before the callback's flag
    // and the new rule are looked at.
    ASSERT_TRUE(queries.waitForRequests(10000));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(window.isVisible());
    // The name found for the test process depends on how it is run, so the test asks only that
    // there is one.
    const QString app = queries.ignoreList().last().value(QStringLiteral("app"));
    EXPECT_FALSE(app.isEmpty());
    EXPECT_EQ(queries.ignoreList().last().value(QStringLiteral("font")), QStringLiteral("Missing-Font"));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fontRequestRules WHERE font = 'Missing-Font' AND ignore = 1;")), 1);
}

TEST(FontRequestWindow, ImportingTheRequestedFontOffersItAndActivatingItEndsTheRequest)
{
    createdSharedLibrary();
    RequestSourceList requestSets;
    FontRequestWindow window;
    QStringList fronted;
    // Replaces the real action with a record of the paths, so no other program is raised during
    // the test.
    window.controller()->bringApplicationToFront = [&](const QString &path, qint64) { fronted << path; };
    const Infos infos = request(QStringLiteral("Editor"), QStringLiteral("TypariumSans-Bold"));
    window.controller()->addNewRequest(infos);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.options()->button(1)->isEnabled());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TypariumSans-Bold.otf"));
    // Imports a copy, which keeps the fixture itself out of the library.
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumSans-Bold.otf"), path));
    const FontContainerPtr sans = importFile(path);
    ASSERT_TRUE(sans);
    // Tells the open request that the fonts have changed. The label is read right after, with no
    // turn of the event loop, so the new search must be finished when this call returns.
    AppleEventsController::sharedController().numberOfFontsChanged();
    EXPECT_EQ(window.options()->button(1)->text(), QStringLiteral("Activate (1 Found)"));
    EXPECT_TRUE(window.options()->button(1)->isChecked());

    click(window.forwardButton());
    EXPECT_EQ(window.pages()->currentIndex(), int(FontRequestController::SelectFontPage));
    ASSERT_EQ(window.fontOutline()->topLevelItemCount(), 1);
    EXPECT_EQ(window.fontOutline()->topLevelItem(0)->text(1), QStringLiteral("TypariumSans-Bold"));
    EXPECT_EQ(window.forwardButton()->text(), QStringLiteral("Activate"));
    saveRenders(window, QStringLiteral("h31-fontrequest-select"));
    // A double click asks for the information window of the found fonts at that row.
    QSignalSpy info(&window, &FontRequestWindow::infoWindowRequested);
    QTreeWidget *outline = window.fontOutline();
    // The item's rectangle is in the viewport's coordinates, so the mouse events must go to the
    // viewport and not to the tree itself.
    const QPoint first = outline->visualItemRect(outline->topLevelItem(0)).center();
    // An item view reports a double click only on the item that was pressed before, so a plain
    // click on the same point goes first. It must not open the information window itself: exactly
    // one signal is expected after both.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, first);
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first().at(0).value<FontList>(), FontList{window.controller()->fonts()});
    EXPECT_EQ(info.first().at(1).toString(), QStringLiteral("summary"));
    EXPECT_EQ(info.first().at(3).toInt(), 0);
    // The second step forward starts the activation, which finishes later; the request stays
    // locked until then.
    click(window.forwardButton());

    // The activation is announced from the engine; then the request ends and the window goes.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !infos->thread->isLocked(); }, 15000));
    EXPECT_TRUE(sans->isActive());
    EXPECT_FALSE(window.isVisible());
    // One entry means that the asking program was brought forward exactly once, with the path that
    // request() made for it.
    EXPECT_EQ(fronted, QStringList{infos->path});
    EXPECT_EQ(HostActivation::requestSets(false).size(), 1);
}

TEST(FontRequestWindow, SeveralRequestsAreListedAndIgnoredTogether)
{
    ImportTestLibrary library;
    FontQueryController &queries = FontQueryController::sharedController();
    // Brings the list back to the default rules, so that the size checks below count only what
    // this window adds.
    queries.reloadDefaultRulesAndCommit(true);
    const QList<FontQueryController::Rule> defaults = FontQueryController::defaultRules();
    FontRequestWindow window;
    FontRequestController &c = *window.controller();

    // Two programs ask for the same name; ignoring it everywhere ends both with one rule.
    const Infos first = request(QStringLiteral("Editor"), QStringLiteral("Missing-Font"));
    const Infos second = request(QStringLiteral("Viewer"), QStringLiteral("Missing-Font"));
    const Infos other = request(QStringLiteral("Viewer"), QStringLiteral("Other-Font"));
    // The order gives the rows used below: 0 for the first, 1 for the second, 2 for the other. The
    // first request stays current while the later ones are added.
    for (const Infos &infos : {first, second, other})
        c.addNewRequest(infos);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.requestTable()->isVisible());
    EXPECT_EQ(window.requestTable()->rowCount(), 3);
    EXPECT_EQ(c.current(), first);

    // Each request keeps its page: the first left on the ignore page, the third looked at.
    click(window.forwardButton());
    click(window.ignoreChoices()->button(4));
    EXPECT_TRUE(window.applyToAllBox()->isEnabled());
    saveRenders(window, QStringLiteral("h31-fontrequest-drawer"));
    window.requestTable()->selectRow(2);
    EXPECT_EQ(c.current(), other);
    EXPECT_EQ(window.pages()->currentIndex(), int(FontRequestController::InitialPage));
    window.requestTable()->selectRow(0);
    EXPECT_EQ(window.pages()->currentIndex(), int(FontRequestController::IgnorePage));
    EXPECT_TRUE(window.ignoreChoices()->button(4)->isChecked());

    // Choice 4 ignores the name for all programs. The one rule written for "Missing-Font" ends the
    // first and second requests, while "Other-Font" stays locked and becomes the current one.
    click(window.forwardButton());
    EXPECT_FALSE(first->thread->isLocked());
    EXPECT_FALSE(second->thread->isLocked());
    EXPECT_TRUE(other->thread->isLocked());
    EXPECT_EQ(queries.ignoreList().size(), defaults.size() + 1);
    EXPECT_EQ(c.current(), other);
    EXPECT_FALSE(window.requestTable()->isVisible()); // one left: no list

    // Apply to all ends every pending request with the same answer and closes the window.
    const Infos mail = request(QStringLiteral("Mail"), QStringLiteral("Third-Font"));
    const Infos notes = request(QStringLiteral("Notes"), QStringLiteral("Third-Font"));
    c.addNewRequest(mail);
    c.addNewRequest(notes);
    // Three requests now wait, with two different names. "Other-Font" is current and still on its
    // first page, so it has to be taken to the ignore page before the choice and the box can be
    // clicked.
    click(window.forwardButton());
    click(window.ignoreChoices()->button(1));
    click(window.applyToAllBox());
    click(window.forwardButton());
    for (const Infos &infos : {other, mail, notes})
        EXPECT_FALSE(infos->thread->isLocked()) << infos->app.toStdString();
    EXPECT_TRUE(c.requests().isEmpty());
    EXPECT_FALSE(window.isVisible());
    // Still only the one rule from before: choice 1 ends the requests without storing anything,
    // even when it is applied to all three.
    EXPECT_EQ(queries.ignoreList().size(), defaults.size() + 1);
}

TEST(FontRequestWindow, QuittingEndsEveryWaitingRequest)
{
    ImportTestLibrary library;
    FontRequestWindow window;
    const Infos first = request(QStringLiteral("Editor"), QStringLiteral("Missing-Font"));
    const Infos second = request(QStringLiteral("Viewer"), QStringLiteral("Other-Font"));
    window.controller()->addNewRequest(first);
    window.controller()->addNewRequest(second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Must release every lock itself, since a request left locked would keep its asker waiting.
    // The results are checked at once, without turning the event loop.
    window.controller()->endAllRequests();
    EXPECT_FALSE(first->thread->isLocked());
    EXPECT_FALSE(second->thread->isLocked());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.controller()->requests().isEmpty());
}

TEST(FontRequestWindow, RequestsOfSeveralProgramsWaitSideBySide)
{
    BusRequests bus;
    FontQueryController &queries = bus.queries;
    FontRequestWindow &window = bus.window;
    int answered = 0;
    for (const char *name : {"Wanted-Sans", "Wanted-Serif"}) // names not asked for before
        queries.handleFontRequest(QString::fromLatin1(name), QString(),
                                  QCoreApplication::applicationPid(), [&] { ++answered; });
    // Both wait at once, listed at the window's side.
    ASSERT_TRUE(turnEventLoopUntil([&] { return window.controller()->requests().size() == 2; }, 10000));
    EXPECT_TRUE(window.requestTable()->isVisible());
    // Being listed answers nothing, and the second request did not have to wait for the first to
    // end.
    EXPECT_EQ(answered, 0);
    click(window.forwardButton());
    // No ignore choice is clicked here, so the one already checked on the page is applied to both
    // requests.
    click(window.applyToAllBox());
    click(window.forwardButton());
    // Both callbacks have run once this returns, so the count goes from 0 to 2.
    ASSERT_TRUE(queries.waitForRequests(10000));
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(window.isVisible());
}

} // namespace fontrequestwindow_test
