/*
 * Walks one SourcesController through the choices of a font source: the library item, a newly
 * added set, an item that gives no fonts, and last the set after its removal. The steps share that
 * controller, so each expectation rests on the selection and sets left by the step before.
 */
#include "webpreview/webpreviewsource.h"

#include "../browser/browsertestlibrary.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/font.h"

#include <gtest/gtest.h>

namespace webpreviewsource_test {

TEST(WebPreviewSource, SelectedSetOrTheLibraryServesAndADeletedSetNoLonger)
{
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources(&list);
    sources.selectFirstSelectableItem();
    ASSERT_EQ(WebPreviewSource::firstSelectableItem(sources), sources.fontsSet());

    // The library's faces, sorted as the library sorts, without damaged ones.
    const FontList all = WebPreviewSource::fontsOfItem(sources.fontsSet());
    // An empty list would let both loops below pass without checking a single face.
    ASSERT_FALSE(all.isEmpty());
    for (int i = 1; i < all.size(); ++i)
        EXPECT_LE(all.at(i - 1)->compare(*all.at(i)), 0) << i;
    for (const FontPtr &face : all)
        EXPECT_FALSE(face->isBroken()) << qPrintable(face->fullName());

    SourceListOperations operations(sources);
    const FontContainerPtr liberation = lib.containerNamed(QStringLiteral("Liberation Sans"));
    const FontSet::Ptr set = operations.addSet(QStringLiteral("Web"), {}, true, {liberation}).item;
    ASSERT_TRUE(set);
    // No selectItem call stands between addSet and this check, so adding the set has to be enough
    // to change the answer.
    EXPECT_EQ(WebPreviewSource::firstSelectableItem(sources), set);
    EXPECT_EQ(WebPreviewSource::fontsOfItem(set).size(), liberation->fonts().size());
    for (const FontPtr &face : WebPreviewSource::fontsOfItem(set))
        EXPECT_EQ(face->container(), liberation);

    // The source menu: Fonts, the "SETS" heading, then the sets.
    const SourceItemList menu = WebPreviewSource::menuItems(sources);
    ASSERT_GE(menu.size(), 3);
    EXPECT_EQ(menu.first(), sources.fontsSet());
    // The null entry is the heading, so code that walks the menu must test an item before using
    // it.
    EXPECT_TRUE(menu.contains(nullptr));
    EXPECT_TRUE(menu.contains(set));

    // Items that give no fonts fall back to the library; a deleted set is no source.
    sources.selectItem(sources.conflictSet());
    EXPECT_EQ(WebPreviewSource::validate(sources, sources.conflictSet()), nullptr);
    EXPECT_EQ(WebPreviewSource::firstSelectableItem(sources), sources.fontsSet());
    // validate judges the item it is given, not the selection: conflictSet is still selected here,
    // yet the set passes.
    EXPECT_EQ(WebPreviewSource::validate(sources, set), set);
    sources.normalSetsSet()->removeFontSet(set.get());
    EXPECT_EQ(WebPreviewSource::validate(sources, set), nullptr);
}

} // namespace webpreviewsource_test
