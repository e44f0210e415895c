/*
 * Drives the preview window against real pages from a loopback server and checks the outcome
 * inside the web engine itself. The fixture opens a window with one font on a specimen page, and
 * the tests then select, apply, undo and navigate through the controller. Results are read back by
 * running scripts, in the engine's world for the preview's own functions and in the main world for
 * what a page's scripts can see. Page and window work asynchronously, so nearly every step turns
 * the event loop until its effect shows. Two further tests need no page: the progress indicator's
 * pixels and the rule for refusing to start the engine.
 */
#include "webpreview/widgets/fontschemehandler.h"
#include "webpreview/widgets/progressindicator.h"
#include "webpreview/widgets/webpreviewcontroller.h"
#include "webpreview/widgets/webpreviewinstall.h"
#include "webpreview/widgets/sitecontroller.h"

#include "eventloop.h"
#include "library/font.h"
#include "localhttpserver.h"
#include "additions/userdefaults.h"
#include "testenv.h"
#include "widgetrenders.h"
#include "../library/modeltestutil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace webpreviewwindow_test {

namespace {

// The web engine runs as root in tests (no sandbox then) and without a GPU; the scheme must
// be known before the application object exists.
const bool g_webEnginePrepared = [] {
    // The engine reads these variables when it starts, so they are set in a static initialiser,
    // which runs before main can create the application.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
    WebPreviewInstall::prepareProcess();
    return true;
}();

// An upper limit, not a pause: the waits end as soon as their condition holds.
constexpr int kWaitMs = 30000;

// The tests rely on there being exactly one element of class "headline" and on its inherited serif
// family, which is not one of the preview's own.
const QByteArray kSpecimen =
    "<!DOCTYPE html><html><head><title>Specimen</title><style>"
    "body { font-family: serif; font-size: 16px; margin: 24px; }"
    ".headline { font-size: 40px; margin: 0 0 12px; }"
    "</style></head><body>"
    "<h1 class=\"headline\">Typarium Specimen</h1>"
    "<p class=\"intro\">The quick brown fox <span class=\"note\">jumps</span> over the lazy dog.</p>"
    "<p class=\"intro\">Pack my box with five dozen liquor jugs.</p>"
    "</body></html>";

// Runs the script in the world and waits for its answer (invalid when none came in time).
QVariant evaluate(QWebEnginePage *page, const QString &script,
                  quint32 world = WebPreviewSiteController::kEngineWorld)
{
    // The callback may still come after the wait has run out and this function has returned, so
    // the answer lives in shared memory that the callback keeps alive.
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    page->runJavaScript(script, world, [answer](const QVariant &value) {
        answer->first = true;
        answer->second = value;
    });
    turnEventLoopUntil([answer] { return answer->first; }, kWaitMs);
    // After a timeout this is an invalid QVariant, which reads as false or as an empty text, so
    // callers that poll simply try again.
    return answer->second;
}

// Starts a promise-returning script in the world and waits until it settles to a text.
QString settle(QWebEnginePage *page, const QString &promise, quint32 world)
{
    // runJavaScript hands back a script's immediate value and does not wait for a promise. The
    // outcome is therefore parked in window.__settled, and the closing "true" gives evaluate
    // something to return at once. Clearing the variable first keeps a second call on the same
    // page from reading the first one's result.
    evaluate(page, QStringLiteral("window.__settled = ''; (%1).then(function (v) { window.__settled = String(v); },"
                                  " function () { window.__settled = 'rejected'; }); true")
                       .arg(promise),
             world);
    QString text;
    // Empty means not settled yet, so the promise must resolve to a text that is not empty. An
    // empty result after the wait means it never settled.
    turnEventLoopUntil([&] {
        text = evaluate(page, QStringLiteral("window.__settled"), world).toString();
        return !text.isEmpty();
    }, kWaitMs);
    return text;
}

// The computed family of the headline.
QString headlineFamily(QWebEnginePage *page);

// "<computed family>|<whether the page's face of that id loaded>".
QString headlineFont(QWebEnginePage *page, int id)
{
    // The loaded flag is needed besides the family: the computed style names a family as soon as
    // the rule applies, even while its face is still loading or has failed. Quotes are stripped
    // because a face may report its family with them.
    return evaluate(page, QStringLiteral(
        "(function () { var loaded = false; document.fonts.forEach(function (f) {"
        "  if (f.family.replace(/['\"]/g, '') === 'TPXUnique-%1' && f.status === 'loaded') loaded = true; });"
        "  return getComputedStyle(document.querySelector('.headline')).fontFamily + '|' + loaded; })()")
        .arg(id)).toString();
}

QString headlineFamily(QWebEnginePage *page)
{
    // The id only affects the part after the bar, which is cut off here, so any number would do:
    // "TPXUnique-1|false" gives "TPXUnique-1".
    return headlineFont(page, 0).section(QLatin1Char('|'), 0, 0);
}

class WebPreviewWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        const FontContainerPtr bold = importFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        // A skip here keeps the test body from running, but TearDown still runs, with m_window
        // null.
        if (!bold)
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        m_font = bold->fonts().first();
        m_server.setPage(QStringLiteral("/index.html"), kSpecimen);
        m_server.setPage(QStringLiteral("/second.html"), kSpecimen);
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("prefs.plist")));
        // The history is seeded before the window is built. SetUp never navigates, so the window
        // has to open this address by itself.
        m_defaults->setObject(QVariantList{m_server.address(QStringLiteral("/index.html"))},
                              QStringLiteral("WebPreviewURLHistory"));
        const std::optional<QString> engine = WebPreviewController::loadEngineText();
        // Checked with ASSERT because the text is dereferenced on the next line.
        ASSERT_TRUE(engine.has_value());
        m_window = std::make_unique<WebPreviewController>(nullptr, *m_defaults, *engine);
        // A single font, so row 0 is m_font in every test.
        m_window->setSourceFonts({m_font});
        m_window->show();
        ASSERT_TRUE(waitForEngine());
    }

    void TearDown() override
    {
        // The window goes first, while the defaults, the font and the server it was built with
        // still exist.
        m_window.reset();
    }

    bool waitForEngine()
    {
        // previewController is looked up in the engine's world, where evaluate runs by default.
        // Right after a navigation the old page may still answer true, so tests that navigate wait
        // for the new history entry before they call this.
        return turnEventLoopUntil([this] {
            return !m_window->isLoadingErrorPage()
                && evaluate(m_window->page(), QStringLiteral("!!window.previewController")).toBool();
        }, kWaitMs);
    }

    bool selectHeadline()
    {
        // The script's own answer says nothing about the selection; the window learns of it
        // separately, so the wait is on the window's state.
        evaluate(m_window->page(), QStringLiteral("TPX_FUNCTION_selectNodesForCssSelector('headline')"));
        return turnEventLoopUntil([this] { return m_window->selection().isValid; }, kWaitMs);
    }

    // Expects a window in which no font has been applied yet: the face it waits for is the one
    // with id 1, the first that the registry gives out.
    bool applyFontToHeadline()
    {
        if (!selectHeadline())
            return false;
        m_window->applyFontInRow(0);
        return turnEventLoopUntil([this] {
            return headlineFont(m_window->page(), 1).endsWith(QLatin1String("|true"));
        }, kWaitMs);
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    FontPtr m_font;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<WebPreviewController> m_window;
};

} // namespace

TEST_F(WebPreviewWindow, AppliedLibraryFontReachesTheComputedStyleAndUndoRestoresIt)
{
    EXPECT_FALSE(m_window->fontsView()->isEnabled()) << "fonts apply only to a selection";
    ASSERT_TRUE(selectHeadline());
    // One element matched, an h1 with the class headline.
    EXPECT_EQ(m_window->elementInfoField()->text(), QStringLiteral("1 h1 (headline)"));
    EXPECT_EQ(m_window->fontNameField()->text(), QStringLiteral("Original font"));
    EXPECT_TRUE(m_window->fontsView()->isEnabled());
    // Kept as the exact text that undo has to bring back.
    const QString original = headlineFamily(m_window->page());
    EXPECT_FALSE(original.contains(QLatin1String("TPXUnique")));

    m_window->applyFontInRow(0);
    // Waiting for the loaded face, not just the family, proves that the font's data reached the
    // page.
    ASSERT_TRUE(turnEventLoopUntil([this] {
        return headlineFont(m_window->page(), 1).endsWith(QLatin1String("|true"));
    }, kWaitMs)) << qPrintable(headlineFont(m_window->page(), 1));
    EXPECT_TRUE(headlineFont(m_window->page(), 1).contains(QLatin1String("TPXUnique-1")));
    EXPECT_EQ(m_window->fontRegistry().fontForId(1), m_font);
    // The buttons follow the page's report of the change, which may come later than the loaded
    // face, so they get a wait of their own.
    ASSERT_TRUE(turnEventLoopUntil([this] {
        return m_window->undoButton()->isEnabled() && m_window->createSetButton()->isEnabled();
    }, kWaitMs));
    EXPECT_FALSE(m_window->redoButton()->isEnabled());

    // The same font again changes nothing and gives no second id.
    m_window->applyFontInRow(0);
    EXPECT_EQ(m_window->fontRegistry().lastId(), 1);

    m_window->undo();
    // Equality with the saved text shows that the old style is back in full, not merely that the
    // preview's family is gone.
    ASSERT_TRUE(turnEventLoopUntil([&] { return headlineFamily(m_window->page()) == original; }, kWaitMs))
        << qPrintable(headlineFamily(m_window->page()));
    EXPECT_FALSE(m_window->undoButton()->isEnabled());
    EXPECT_TRUE(m_window->redoButton()->isEnabled());

    m_window->redo();
    // Redo has to bring back the same id 1 instead of registering the font again.
    ASSERT_TRUE(turnEventLoopUntil([this] {
        return headlineFamily(m_window->page()).contains(QLatin1String("TPXUnique-1"));
    }, kWaitMs)) << qPrintable(headlineFamily(m_window->page()));
    ASSERT_TRUE(turnEventLoopUntil([this] { return m_window->fontNameField()->text() == m_font->psName(); },
                                   kWaitMs));

    // Size and line height: below 1 changes nothing; "normal" in any case is a line height.
    m_window->changeFontSize(0);
    m_window->changeFontSize(28);
    // The space before the percent sign is accepted and is gone from the style, which holds
    // "150%".
    m_window->changeLineHeight(QStringLiteral("150 %"));
    // Reads the inline style because the computed one would turn the percentage into a length:
    // 150% of 28px would read "42px".
    const QString inlineStyle = QStringLiteral(
        "var h = document.querySelector('.headline'); h.style.fontSize + ' ' + h.style.lineHeight");
    EXPECT_EQ(evaluate(m_window->page(), inlineStyle).toString(), QStringLiteral("28px 150%"));
    m_window->changeLineHeight(QStringLiteral("NORMAL"));
    EXPECT_EQ(evaluate(m_window->page(), inlineStyle).toString(), QStringLiteral("28px normal"));
}

TEST_F(WebPreviewWindow, FontAddressesServeOnlyTheirPageAndOnlyAsFonts)
{
    ASSERT_TRUE(applyFontToHeadline());
    const QString address = m_window->fontRegistry().fontUrl(1).toString();
    const quint32 mainWorld = QWebEngineScript::MainWorld;
    // Queries make new requests instead of answers from the page's cache.
    const QString asFont = QStringLiteral("new FontFace('Again', \"url('%1?font')\").load().then(function () { return 'served'; })")
                               .arg(address);
    // Tells three outcomes apart: "served" for a good reply, "refused" for an error status, and
    // "rejected" when the fetch itself fails. The checks below expect the last.
    const QString asFetch = QStringLiteral("fetch('%1').then(function (r) { return r.ok ? 'served' : 'refused'; })")
                                .arg(address);

    // The page's own scripts cannot reach the bridge or the engine.
    EXPECT_EQ(evaluate(m_window->page(), QStringLiteral("typeof window.previewController + typeof TPX_FUNCTION_setFont"),
                       mainWorld).toString(),
              QStringLiteral("undefinedundefined"));
    // As a font, the page that was given the address gets it; read as data it gets nothing,
    // and an image of the address never reaches the handler.
    QStringList answered;
    // Connected only after the headline's font has loaded, so that first request is not in the
    // list and the count starts with the queries below.
    QObject::connect(m_window->fontSchemeHandler(), &FontSchemeHandler::requestAnswered,
                     [&](const QUrl &url, bool served) {
                         answered.append(url.toString() + (served ? QStringLiteral(" served") : QStringLiteral(" refused")));
                     });
    EXPECT_EQ(settle(m_window->page(), asFont, mainWorld), QStringLiteral("served"));
    EXPECT_EQ(answered.size(), 1) << qPrintable(answered.join(QLatin1Char('\n')));
    EXPECT_EQ(settle(m_window->page(), asFetch, mainWorld), QStringLiteral("rejected"));
    const QString asImage = QStringLiteral(
        "new Promise(function (done, fail) { var image = new Image(); image.onload = done; image.onerror = fail;"
        " image.src = '%1?image'; document.body.appendChild(image); })").arg(address);
    EXPECT_EQ(settle(m_window->page(), asImage, mainWorld), QStringLiteral("rejected"));
    // The condition never holds, so this spends the full 300 ms and gives a late request time to
    // be recorded.
    turnEventLoopUntil([] { return false; }, 300);
    // Still the single font request: neither the fetch nor the image added an answer.
    EXPECT_EQ(answered.size(), 1) << qPrintable(answered.join(QLatin1Char('\n')));

    // Another page of the same profile, from another origin, gets nothing for the address.
    m_server.setPage(QStringLiteral("/other.html"), "<html><body><p>other</p></body></html>");
    // Sharing the profile means sharing its scheme handlers, so a refusal here has to come from
    // telling the pages apart.
    QWebEnginePage other(m_window->page()->profile());
    bool loaded = false;
    QObject::connect(&other, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    other.load(QUrl(QStringLiteral("http://localhost:%1/other.html").arg(m_server.serverPort())));
    ASSERT_TRUE(turnEventLoopUntil([&] { return loaded; }, kWaitMs));
    EXPECT_EQ(settle(&other, asFont, mainWorld), QStringLiteral("rejected"));
    EXPECT_EQ(settle(&other, asFetch, mainWorld), QStringLiteral("rejected"));
}

TEST_F(WebPreviewWindow, NavigationHistoryAndTheErrorPage)
{
    const QString first = m_server.address(QStringLiteral("/index.html"));
    EXPECT_EQ(m_window->history().entries().first(), first);

    // Typing completes from the history in lower case; a typed address without a scheme gets
    // "http://" in front and enters the history.
    const QString typed = QStringLiteral("127.0.0.1:%1/second.html").arg(m_server.serverPort());
    QLineEdit *field = m_window->locationField()->lineEdit();
    // With the whole text selected, the first key replaces the address shown instead of adding to
    // it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("127.0"));
    EXPECT_EQ(field->text(), first.mid(7));
    // The 5 typed characters stay unselected and the completed rest is selected, so the next key
    // overwrites it.
    EXPECT_EQ(field->selectedText(), first.mid(7 + 5));
    // Goes on after "127.0". The two addresses part at the file name, so nothing of the completed
    // "/index.html" may be left at the end.
    QTest::keyClicks(field, typed.mid(5));
    EXPECT_EQ(field->text(), typed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(m_window->locationField()->currentText(), QStringLiteral("http://") + typed);
    // The entry appears some time after Return, so this wait also shows that the new page has
    // taken over before waitForEngine is asked.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        return m_window->history().entries().first() == QStringLiteral("http://") + typed;
    }, kWaitMs));
    ASSERT_TRUE(waitForEngine());
    // The seeded address and the typed one, with no extra entry for the text without a scheme.
    EXPECT_EQ(m_window->history().entries().size(), 2);

    // The address already shown loads nothing again.
    const int requests = m_server.requestCount(QStringLiteral("/second.html"));
    m_window->navigateToURL();
    turnEventLoopUntil([] { return false; }, 300);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/second.html")), requests);

    // The enabled states are brought up to date by this call, so it has to come before the actions
    // are read.
    m_window->validateOptionMenu();
    for (QAction *action : m_window->optionMenu()->actions())
        EXPECT_TRUE(action->isEnabled()) << qPrintable(action->text());

    // A page that cannot load shows the error page, keeps its address and stays out of history.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString failing = QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port);
    m_window->locationField()->setEditText(failing);
    m_window->navigateToURL();
    // document.body can be null while a page is being set up, hence the fallback to an empty text.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        return evaluate(m_window->page(), QStringLiteral("document.body ? document.body.innerText : ''"),
                        QWebEngineScript::MainWorld)
            .toString()
            .contains(QLatin1String("could not be loaded"));
    }, kWaitMs));
    // The error text can be visible while the window still counts the page as loading, and the
    // checks below need the settled state.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !m_window->isLoadingErrorPage(); }, kWaitMs));
    EXPECT_EQ(m_window->locationField()->currentText(), failing);
    EXPECT_EQ(m_window->history().entries().first(), QStringLiteral("http://") + typed);
    EXPECT_FALSE(m_window->history().entries().contains(failing));
    // Runs in the engine's world, where the function would be found if the engine had been put
    // into this page.
    EXPECT_EQ(evaluate(m_window->page(), QStringLiteral("typeof TPX_FUNCTION_snapshot")).toString(),
              QStringLiteral("undefined"))
        << "the error page gets no engine";

    // After the error page the next address loads as usual.
    m_window->locationField()->setEditText(first);
    m_window->navigateToURL();
    // first was already in the history, so it has to move back to the front instead of staying
    // behind the second address.
    ASSERT_TRUE(turnEventLoopUntil([&] { return m_window->history().entries().first() == first; }, kWaitMs));
    ASSERT_TRUE(waitForEngine());
    EXPECT_TRUE(m_window->page()->history()->canGoBack());
}

TEST(WebPreviewProgressIndicator, FillsClockwiseFromTheTop)
{
    WebPreviewProgressIndicator indicator;
    const QColor focus = indicator.palette().color(QPalette::Highlight);
    // Drawn at two device pixel ratios to catch painting that ignores the scale.
    for (qreal ratio : {1.0, 2.0}) {
        indicator.setPercent(0.25);
        QImage image = render(indicator, ratio);
        // Takes logical positions and scales them to image pixels: (15, 7) reads pixel (30, 14) at
        // ratio 2.
        const auto at = [&](qreal x, qreal y) { return image.pixelColor(QPoint(int(x * ratio), int(y * ratio))); };
        // The first quarter is the top right; the rest of the disc stays white.
        EXPECT_EQ(at(15, 7), focus) << ratio;
        EXPECT_EQ(at(7, 15), QColor(Qt::white)) << ratio;
        // The top left would be the first quarter to fill if the disc ran anticlockwise.
        EXPECT_EQ(at(7, 7), QColor(Qt::white)) << ratio;
        // A value above 1 must still fill the disc, here seen at the lower left, instead of
        // starting a new turn.
        indicator.setPercent(1.1);
        image = render(indicator, ratio);
        EXPECT_EQ(at(7, 15), focus) << ratio;
    }
}

// Chromium ends the whole process when it runs as root with its sandbox: the preview is
// refused then, with the reason, and only then.
TEST(WebPreviewInstall, TheEngineIsRefusedOnlyWhereItWouldEndTheProcess)
{
    // Only root can be refused, and either setting alone lifts the refusal: "1" in the variable or
    // "--no-sandbox" among the flags. The row with "0" and "--disable-gpu" is refused because
    // neither of them turns the sandbox off.
    const struct {
        bool root;
        const char *disable;
        const char *flags;
        bool refused;
    } cases[] = {
        {false, "", "", false},
        {true, "", "", true},
        {true, "0", "--disable-gpu", true},
        {true, "1", "", false},
        {true, "", "--disable-gpu --no-sandbox", false},
    };
    for (const auto &c : cases) {
        const QString why = WebPreviewInstall::whyEngineCannotStart(c.root, c.disable, c.flags);
        EXPECT_EQ(!why.isEmpty(), c.refused) << c.root << " " << c.disable << " " << c.flags;
        if (c.refused) {
            // The reason is shown to the user, so it has to name the cause.
            EXPECT_TRUE(why.contains(QLatin1String("root")));
        }
    }
}

} // namespace webpreviewwindow_test
