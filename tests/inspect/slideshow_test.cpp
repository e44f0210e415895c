// The slideshow's timer order and its options, and the quick preview's paths.
#include "testenv.h"
#include "inspect/quickpreview.h"
#include "inspect/slideshow.h"
#include "library/font.h"
#include "additions/userdefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace slideshow_test {

namespace {

// The order of the members matters: prefs opens a file inside dir, and show is built on prefs, so
// they must be declared in this order.
struct SlideshowFixture
{
    SlideshowFixture() : prefs(dir.filePath("prefs.plist"))
    {
        // Half a second between faces keeps the tests short; the waits below are chosen against
        // it.
        prefs.setDouble(0.5, Slideshow::intervalKey());
        for (int i = 0; i < 3; ++i)
            fonts.append(std::make_shared<Font>());
        // Records the index of a shown face, so a run can be compared as a plain list such as {0,
        // 1, 2}.
        QObject::connect(&show, &Slideshow::fontChanged,
                         [this](const FontPtr &font) { shown.append(int(fonts.indexOf(font))); });
    }
    QTemporaryDir dir;
    UserDefaults prefs;
    Slideshow show{prefs};
    FontList fonts;
    QList<int> shown;
};

TEST(Slideshow, RunsThroughTheFacesOnceAndStopsAtTheLastWithoutLoop)
{
    SlideshowFixture f;
    EXPECT_FALSE(f.show.start({}));
    ASSERT_TRUE(f.show.start(f.fonts));
    EXPECT_FALSE(f.show.isRunning()); // a first slideshow waits for Play
    EXPECT_FALSE(f.show.timerIsPending());
    // Without looping there is nothing before the first face: no signal is sent, and the list
    // holds just the 0 from start.
    f.show.previousFont();
    EXPECT_EQ(f.shown, QList<int>{0});

    f.show.pauseOrContinue();
    EXPECT_TRUE(f.show.timerIsPending());
    QTRY_COMPARE_WITH_TIMEOUT(f.shown, (QList<int>{0, 1, 2}), 5000);
    // Longer than one interval of 500 ms, so a timer still active after the last face would show
    // itself as a further entry.
    QTest::qWait(800);
    EXPECT_EQ(f.shown, (QList<int>{0, 1, 2}));
    EXPECT_EQ(f.show.position(), 2);
    EXPECT_FALSE(f.show.timerIsPending());
    // Running means that Play is on, not that a timer is pending: at the last face the first stays
    // true while the second is false.
    EXPECT_TRUE(f.show.isRunning());
}

TEST(Slideshow, LoopsAndPausing)
{
    SlideshowFixture f;
    f.prefs.setBool(true, Slideshow::loopKey());
    f.show.start(f.fonts);
    f.show.pauseOrContinue();
    // The timer may add more faces before the loop is paused, so at least five are awaited and the
    // first five compared.
    QTRY_VERIFY_WITH_TIMEOUT(f.shown.size() >= 5, 5000);
    EXPECT_EQ(f.shown.mid(0, 5), (QList<int>{0, 1, 2, 0, 1}));
    f.show.pauseOrContinue();
    EXPECT_FALSE(f.show.timerIsPending());
    const qsizetype count = f.shown.size();
    QTest::qWait(700);
    EXPECT_EQ(f.shown.size(), count);
    // Manual steps while paused schedule nothing.
    f.show.nextFont();
    EXPECT_FALSE(f.show.timerIsPending());
}

TEST(Slideshow, OptionsAreWrittenBackWithinBounds)
{
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    prefs.setInteger(150, "slideshowOpacityValue");
    EXPECT_EQ(SlideshowOptions::opacity(prefs), 100);
    prefs.setInteger(0, "slideshowFontSize");
    EXPECT_EQ(SlideshowOptions::fontSize(prefs), 1);
    prefs.setInteger(1000000, "slideshowFontSize");
    EXPECT_EQ(SlideshowOptions::fontSize(prefs), 1000);
    prefs.setInteger(0, "slideshowLeadingPercentValue");
    // The percentage is given as a factor: the stored 0 is raised to 100, read as 1.0, and the
    // corrected 100 is written back.
    EXPECT_EQ(SlideshowOptions::leading(prefs).value, 1.0);
    EXPECT_EQ(prefs.integerForKey("slideshowLeadingPercentValue"), 100);
    // Type 1 switches to a fixed leading in points, which has its own key and a lower bound of 0.
    prefs.setInteger(1, "slideshowLeadingType");
    prefs.setInteger(-5, "slideshowLeadingPointsValue");
    EXPECT_TRUE(SlideshowOptions::leading(prefs).fixed);
    EXPECT_EQ(prefs.integerForKey("slideshowLeadingPointsValue"), 0);
    // A huge or broken interval stays within bounds.
    Slideshow show(prefs);
    // 1e12 seconds in milliseconds is far beyond an int, so the bound has to apply before the
    // conversion. The slideshow already exists here, so it must follow preferences changed after
    // it was built.
    prefs.setDouble(1e12, Slideshow::intervalKey());
    EXPECT_EQ(show.intervalMs(), int(Slideshow::kMaximumInterval * 1000));
    // A negative interval gives five seconds, not the nearest bound.
    prefs.setDouble(-3, Slideshow::intervalKey());
    EXPECT_EQ(show.intervalMs(), 5000);
}

TEST(QuickPreviewController, ShowingTheSameFilesTwiceAndHiding)
{
    QuickPreviewController preview;
    QSignalSpy paths(&preview, &QuickPreviewController::pathsChanged);
    const QStringList files{"/a/One.ttf", "/b/Two.otf", "/a/One.ttf"};
    EXPECT_TRUE(preview.showForPaths(files));
    EXPECT_EQ(preview.paths(), (QStringList{"/a/One.ttf", "/b/Two.otf"}));
    // The same files again count as no change: the call returns false and no second pathsChanged
    // is sent.
    EXPECT_FALSE(preview.showForPaths(files));
    EXPECT_EQ(paths.size(), 1);
    preview.hide();
    EXPECT_TRUE(preview.paths().isEmpty());
    EXPECT_FALSE(preview.isVisible());
    preview.selectionChanged(files); // hidden: a new selection shows nothing
    EXPECT_FALSE(preview.isVisible());
    // Hiding has cleared the paths, so the same files show again; a second toggle with them hides
    // the preview.
    preview.toggleForPaths(files);
    EXPECT_TRUE(preview.isVisible());
    preview.toggleForPaths(files);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(QuickPreviewController::titleForPath("/a/One.ttf"), "One.ttf");
}

} // namespace

} // namespace slideshow_test
