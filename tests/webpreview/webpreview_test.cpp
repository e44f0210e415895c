/*
 * Checks the parts of a web font preview that need no window: the stored address history, address
 * clean-up, undo states, per-page font addresses, the control state built from a page report, and
 * the font list filter. Page reports and undo states are written as JSON literals and turned into
 * objects by one helper. The two tests that use real fonts set up the shared library, import
 * DejaVu files and skip themselves when the fonts are absent. The other tests need nothing
 * installed beyond the program's own libraries.
 */
#include "webpreview/previewfontregistry.h"
#include "webpreview/webpreviewhistory.h"
#include "webpreview/webpreviewselection.h"
#include "webpreview/webpreviewsource.h"
#include "webpreview/webpreviewundo.h"

#include "library/font.h"
#include "additions/userdefaults.h"
#include "testenv.h"
#include "../library/modeltestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace webpreview_test {

namespace {

// Parse errors are not reported: malformed text gives an empty object, so a typo in a literal
// shows up later as an unexpected value in the test that uses it.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QStringList names(const FontList &fonts)
{
    QStringList result;
    for (const FontPtr &font : fonts)
        result.append(font->fullName());
    return result;
}

const char *const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

} // namespace

TEST(WebPreviewHistory, KeepsTwentyDistinctAddressesNewestFirstAndStoresThem)
{
    // Declared before the UserDefaults objects so that it is destroyed after them; its destructor
    // removes the folder that holds their file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.plist"));
    {
        // The inner block ends this object's life before a second one opens the same path, so the
        // values checked afterwards have to come from the stored file.
        UserDefaults defaults(file);
        WebPreviewHistory history(defaults);
        // One address more than the twenty in the test's name: site1 is pushed out, and sites 2 to
        // 21 remain.
        for (int i = 1; i <= 21; ++i)
            history.record(QStringLiteral("http://site%1.example/").arg(i));
        // A blank page must not be recorded. If it were, it would be the first entry below instead
        // of site21.
        history.record(QStringLiteral("about:blank"));
        ASSERT_EQ(history.entries().size(), WebPreviewHistory::kMaximumEntries);
        EXPECT_EQ(history.entries().first(), QStringLiteral("http://site21.example/"));
        EXPECT_FALSE(history.entries().contains(QStringLiteral("http://site1.example/")));
        // Recording a known address moves it to the front. A second copy would raise the count of
        // site5 to 2 and push out another entry.
        history.record(QStringLiteral("http://site5.example/"));
        EXPECT_EQ(history.entries().first(), QStringLiteral("http://site5.example/"));
        EXPECT_EQ(history.entries().count(QStringLiteral("http://site5.example/")), 1);
        EXPECT_EQ(history.entries().size(), WebPreviewHistory::kMaximumEntries);
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reread(file);
    WebPreviewHistory history(reread);
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.entries().first(), QStringLiteral("http://site5.example/"));
    EXPECT_EQ(history.entries().size(), WebPreviewHistory::kMaximumEntries);
    // The new history below reads the same defaults, so clearing has to reach the stored value and
    // not just this object's list.
    history.clear();
    EXPECT_TRUE(WebPreviewHistory(reread).isEmpty());
}

TEST(WebPreviewHistory, CompletesFromTheNewestEntryInLowerCase)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    WebPreviewHistory history(defaults);
    history.record(QStringLiteral("http://www.Example.com/Fonts"));
    history.record(QStringLiteral("https://exhibit.org/"));
    const struct { const char *typed; const char *completion; } cases[] = {
        {"exa", "example.com/fonts"},         // host after "www."
        {"www.ex", "www.example.com/fonts"},  // after the scheme
        {"ex", "exhibit.org/"},               // the newest entry wins
        {"HTTP://WWW.E", "http://www.example.com/fonts"},
        {"nothing", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(history.completion(QString::fromUtf8(c.typed)), QString::fromUtf8(c.completion)) << c.typed;
}

TEST(WebPreviewAddress, LoadsTypedTextsAndTitlesSets)
{
    const struct { const char *text; const char *load; } loads[] = {
        {"", ""},
        {"  ", ""},
        {"HTTP://", ""},
        {"https://", ""},
        {"Example.org/Page", "http://Example.org/Page"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"file:///srv/site/index.html", "file:///srv/site/index.html"},
        {"/srv/site/My Page.html", "file:///srv/site/My%20Page.html"},
    };
    for (const auto &c : loads)
        EXPECT_EQ(WebPreviewAddress::addressToLoad(QString::fromUtf8(c.text)), QString::fromUtf8(c.load)) << c.text;
    EXPECT_TRUE(WebPreviewAddress::introductionAddress().startsWith(QLatin1String("https://")));
    EXPECT_TRUE(WebPreviewAddress::introductionAddress().endsWith(QLatin1String("/tpx-pro/web-preview")));
    // No placeholder or key is left in the address.
    for (const char *unfilled : {"%", "short_language"})
        EXPECT_FALSE(WebPreviewAddress::introductionAddress().contains(QLatin1String(unfilled)))
            << WebPreviewAddress::introductionAddress().toStdString();

    // The scheme and a single trailing slash are removed, so "a/b//" keeps one slash. When nothing
    // is left, the title falls back to "Web Preview".
    const struct { const char *address; const char *title; } titles[] = {
        {"http://example.com/", "example.com"},
        {"https://example.com/a/b//", "example.com/a/b/"},
        {"http://", "Web Preview"},
        {"", "Web Preview"},
    };
    for (const auto &c : titles)
        EXPECT_EQ(WebPreviewAddress::setTitleForAddress(QString::fromUtf8(c.address)), QString::fromUtf8(c.title)) << c.address;
}

TEST(WebPreviewUndoHistory, UndoRedoRevertAndDroppedRedoStates)
{
    const QJsonObject first = json(R"J({"IDS":["a"],"ATTRIBUTESANDSTYLE":{"a":{}}})J");
    const QJsonObject bold = json(R"J({"IDS":["a"],"ATTRIBUTESANDSTYLE":{"a":{"TPX.fontId":"1","CSS":"font-family: 'TPXUnique-1';"}}})J");
    const QJsonObject big = json(R"J({"IDS":["a"],"ATTRIBUTESANDSTYLE":{"a":{"TPX.hasSize":"true","CSS":"font-size: 40px;"}}})J");

    WebPreviewUndoHistory history;
    // The first state is the baseline: there is nothing before it to undo to.
    history.save(first);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.revertAll()) << "revert all with one state does nothing";
    history.save(bold);
    history.save(bold); // an unchanged page adds no state
    EXPECT_EQ(history.size(), 2);
    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(*history.undo(), first);
    EXPECT_FALSE(history.canUndo());
    ASSERT_TRUE(history.canRedo());
    EXPECT_EQ(*history.redo(), bold);

    history.undo();
    // The states were first and bold, with first current. Saving big removes bold and appends big,
    // so the size is still 2.
    history.save(big); // a change after an undo drops what redo could reach
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.size(), 2);
    EXPECT_EQ(*history.undo(), first);
    // Goes forward to big again, so that reverting starts from the newest state. Afterwards only
    // the baseline is left.
    history.redo();
    EXPECT_EQ(*history.revertAll(), first);
    EXPECT_EQ(history.size(), 1);

    EXPECT_TRUE(WebPreviewUndoHistory::isApplicable(first));
    EXPECT_FALSE(WebPreviewUndoHistory::isApplicable(json(R"J({"IDS":[],"ATTRIBUTESANDSTYLE":{}})J")));
    EXPECT_FALSE(WebPreviewUndoHistory::isApplicable(json(R"J({"IDS":["a"]})J")));
}

TEST(PreviewFontRegistry, IdsPerPageUnderAKeyOnlyThatPageCanUse)
{
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const FontContainerPtr bold = importFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    if (!sans || !bold)
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const FontPtr regular = sans->fonts().first();
    const FontPtr heavy = bold->fonts().first();
    const QUrl page(QStringLiteral("http://127.0.0.1:8123/index.html"));
    const QUrl origin(QStringLiteral("http://127.0.0.1:8123"));

    PreviewFontRegistry registry;
    registry.startPage(page);
    // Starts as false, so the first check proves that the registry set it, and the later check for
    // false proves that it is written for a known font too.
    bool isNew = false;
    EXPECT_EQ(registry.idForFont(regular, &isNew), 1);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(registry.idForFont(heavy), 2);
    EXPECT_EQ(registry.idForFont(regular, &isNew), 1);
    EXPECT_FALSE(isNew) << "a font keeps its id and its one rule";
    const QUrl address = registry.fontUrl(1);
    EXPECT_EQ(address.scheme(), QStringLiteral("tpxfile"));
    EXPECT_TRUE(address.host().startsWith(QLatin1String("1-")));
    // Two characters for "1-" and at least 32 for the key.
    EXPECT_GE(address.host().size(), 2 + 32) << "the key is not guessable";
    EXPECT_EQ(registry.ruleText(1),
              QStringLiteral("@font-face { font-family:'TPXUnique-1'; src: url('%1'); }").arg(address.toString()));

    EXPECT_EQ(registry.fontForRequest(address, origin), regular);
    EXPECT_EQ(registry.fontForRequest(registry.fontUrl(2), origin), heavy);
    // Another page's origin, a guessed key, a bare id and an unknown id are all refused.
    EXPECT_EQ(registry.fontForRequest(address, QUrl(QStringLiteral("http://evil.example"))), nullptr);
    // Same host but another port, which makes it a different origin.
    EXPECT_EQ(registry.fontForRequest(address, QUrl(QStringLiteral("http://127.0.0.1:8124"))), nullptr);
    EXPECT_EQ(registry.fontForRequest(QUrl(QStringLiteral("tpxfile://1")), origin), nullptr);
    EXPECT_EQ(registry.fontForRequest(QUrl(QStringLiteral("tpxfile://1-00000000000000000000000000000000")), origin), nullptr);
    // Only the leading id changes from 1 to 9 while the valid key stays, so the refusal has to
    // come from the id, which was never given out.
    QUrl unknown = address;
    unknown.setHost(address.host().replace(0, 1, QLatin1Char('9')));
    EXPECT_EQ(registry.fontForRequest(unknown, origin), nullptr);

    // A new page starts again at 1 under a new key; the old addresses are worth nothing.
    registry.startPage(page);
    // No id has been given out for the new page yet either. That the key itself changed is shown
    // by the comparison of the two addresses for id 1 below.
    EXPECT_EQ(registry.fontForRequest(address, origin), nullptr);
    EXPECT_EQ(registry.idForFont(heavy), 1);
    EXPECT_NE(registry.fontUrl(1), address);
    EXPECT_EQ(registry.fontForRequest(registry.fontUrl(1), origin), heavy);

    // A page opened from a file asks from an opaque origin; a web page may not.
    for (const char *initiator : {"null", "file:///", ""}) {
        registry.startPage(QUrl(QStringLiteral("file:///srv/site/index.html")));
        // Starting a page forgets the earlier ids, so the font is registered again in the
        // innermost call before its address is asked for.
        EXPECT_EQ(registry.fontForRequest(registry.fontUrl(registry.idForFont(heavy)), QUrl(QLatin1String(initiator))), heavy)
            << initiator;
        registry.startPage(page);
        EXPECT_EQ(registry.fontForRequest(registry.fontUrl(registry.idForFont(heavy)), QUrl(QLatin1String(initiator))), nullptr)
            << initiator;
    }
}

TEST(WebPreviewSelection, ControlsFollowTheEngineReport)
{
    // The J in the raw string delimiter is needed in the next report: a colour such as "rgb(255,
    // 0, 0)" has a parenthesis followed by a quote, which would end a plain raw string.
    const WebPreviewSelection none = WebPreviewSelection::fromReport(json(R"J({"elements":[]})J"), {});
    EXPECT_FALSE(none.isValid);
    EXPECT_EQ(none.summary, QStringLiteral("Nothing selected"));

    // A paragraph whose span has another font: different fonts, one size, "normal" lines.
    const WebPreviewSelection mixed = WebPreviewSelection::fromReport(json(R"J({
        "className": "intro",
        "elements": [{"tag":"p","cls":"intro"}, {"tag":"span","cls":""}, {"tag":"p","cls":"intro"},
                     {"tag":"h10","cls":""}, {"tag":"h9","cls":""}],
        "font": {"values": ["UNKNOWN", "3"], "changed": true},
        "size": {"values": ["16px"], "changed": false},
        "color": {"values": ["rgb(255, 0, 0)"], "changed": true},
        "bgColor": {"values": ["rgba(0, 0, 0, 0)", "rgb(0, 0, 0)"], "changed": false},
        "lineHeight": {"values": ["NORMAL"], "changed": false}})J"),
        [](int) { return FontPtr(); });
    ASSERT_TRUE(mixed.isValid);
    // Headings come first although the report lists them last, and they are ordered by number: as
    // text, h10 would sort before h9. Elements with the same tag and class are counted together.
    EXPECT_EQ(mixed.summary, QStringLiteral("1 h9, 1 h10, 2 p (intro), 1 span"));
    EXPECT_EQ(mixed.fontText, QStringLiteral("Different fonts"));
    // Zero means no single font, even though one of the two reported values is the id 3.
    EXPECT_EQ(mixed.fontId, 0);
    EXPECT_EQ(mixed.size, 16);
    EXPECT_EQ(mixed.sizeText(), QStringLiteral("16 px"));
    // The value -1 stands for "normal", which is matched here in capitals.
    EXPECT_EQ(mixed.lineHeight, -1);
    EXPECT_EQ(mixed.lineHeightText(), QStringLiteral("normal"));
    EXPECT_EQ(mixed.textColor, QColor(255, 0, 0));
    // The two backgrounds differ only in alpha. Dropping alpha would turn both into black and
    // wrongly show one colour.
    EXPECT_FALSE(mixed.backgroundColor.has_value());
    // Resetting depends on the "changed" flag and not on the values: the font can be reset
    // although its values differ.
    EXPECT_TRUE(mixed.canReset[WebPreviewSelection::Font]);
    EXPECT_TRUE(mixed.canReset[WebPreviewSelection::TextColor]);
    EXPECT_FALSE(mixed.canReset[WebPreviewSelection::Size]);

    const WebPreviewSelection original = WebPreviewSelection::fromReport(json(R"J({
        "elements": [{"tag":"h1","cls":""}],
        "font": {"values": ["UNKNOWN"], "changed": false},
        "size": {"values": ["32px", "20px"]},
        "lineHeight": {"values": ["120%"]}})J"), {});
    EXPECT_EQ(original.fontText, QStringLiteral("Original font"));
    EXPECT_EQ(original.size, 0) << "several sizes show none";
    EXPECT_EQ(original.lineHeight, 120);
    EXPECT_EQ(original.lineHeightText(), QStringLiteral("120 %"));
}

TEST(WebPreviewSource, FilterTermsAndTypeToSelect)
{
    createdSharedLibrary();
    FontList fonts;
    for (const QString &path : fontFilesUnder(QString::fromLatin1(kDejaVuFolder)))
        if (const FontContainerPtr container = importFile(path))
            fonts.append(container->fonts());
    // Leaves the test before any check that looks for fonts by name.
    if (fonts.size() < 3)
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // Type-to-select returns the first match, so the list needs a fixed order that does not depend
    // on how the files were found.
    std::sort(fonts.begin(), fonts.end(), [](const FontPtr &a, const FontPtr &b) { return a->compare(*b) < 0; });

    EXPECT_EQ(WebPreviewSource::filtered(fonts, QString()), fonts);
    // The words are typed in the reverse of their order in the font names. "DejaVu Sans Mono Bold"
    // contains both, but "Mono" between them breaks the quoted phrase.
    const QStringList bothWords = names(WebPreviewSource::filtered(fonts, QStringLiteral("bold sans")));
    const QStringList phrase = names(WebPreviewSource::filtered(fonts, QStringLiteral("\"sans bold\"")));
    EXPECT_TRUE(bothWords.contains(QStringLiteral("DejaVu Sans Bold")));
    EXPECT_TRUE(bothWords.contains(QStringLiteral("DejaVu Sans Mono Bold"))) << "words in any order";
    EXPECT_TRUE(phrase.contains(QStringLiteral("DejaVu Sans Bold")));
    EXPECT_FALSE(phrase.contains(QStringLiteral("DejaVu Sans Mono Bold"))) << "a quoted phrase stays together";
    for (const QString &name : phrase)
        EXPECT_TRUE(name.contains(QLatin1String("Sans Bold"), Qt::CaseInsensitive)) << qPrintable(name);

    const int row = WebPreviewSource::typeToSelectRow(fonts, QStringLiteral("dejavu sans m"));
    // Stops here on -1, the result for no match, because the row is used as an index next.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(fonts.at(row)->fullName().startsWith(QLatin1String("DejaVu Sans Mono")));
    // No earlier row may start with the typed text, which proves that the first match was chosen.
    for (int earlier = 0; earlier < row; ++earlier)
        EXPECT_FALSE(fonts.at(earlier)->fullName().startsWith(QLatin1String("DejaVu Sans M"), Qt::CaseInsensitive));
    EXPECT_EQ(WebPreviewSource::typeToSelectRow(fonts, QStringLiteral("zzz")), -1);
}

} // namespace webpreview_test
