/*
 * Checks how PreviewSettingsController turns input for size, opacity, sample text and tracking
 * into stored preferences and into the PreviewCellConfig it was given. Each test makes its own
 * Bar, acts on the controller and reads the result from the controller, the config or the
 * defaults.
 */
#include "browser/previewsettings.h"

#include "inspect/previewconfiguration.h"
#include "additions/userdefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace previewsettings_test {

namespace {

// The defaults live in a file inside a temporary folder, so tests share no preferences. The
// controller is built from config and defaults and has to stay declared after them.
struct Bar
{
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.plist"))};
    PreviewCellConfig config;
    PreviewSettingsController controller{config, defaults};
};

} // namespace

TEST(PreviewSettings, SizesAndOpacityAreClamped)
{
    Bar bar;
    QSignalSpy beeps(&bar.controller, &PreviewSettingsController::beep);
    struct Case { double in; int out; int beeps; };
    // The beep count runs on through the cases: 0 and -3 are raised to 1 with a beep each, 12.7 is
    // cut to 12 and 5000 lowered to 1000 without one.
    for (const Case c : {Case{0, 1, 1}, Case{-3, 1, 2}, Case{12.7, 12, 2}, Case{5000, 1000, 2}}) {
        EXPECT_EQ(bar.controller.changePreviewSizeTo(c.in), c.out) << c.in;
        EXPECT_EQ(bar.config.fontSize(), c.out);
        EXPECT_EQ(beeps.size(), c.beeps) << c.in;
    }
    EXPECT_EQ(bar.defaults.integerForKey(QStringLiteral("previewSize")), 1000);
    bar.controller.changePreviewSizeTo(12);
    // With the flag set, one step counts as ten: 13 is one above 12 and gives 22, and 11 is one
    // below and gives 2. The size returns to 12 in between so that both start alike.
    EXPECT_EQ(bar.controller.stepSize(13, true), 22);
    bar.controller.changePreviewSizeTo(12);
    EXPECT_EQ(bar.controller.stepSize(11, true), 2);
    EXPECT_EQ(bar.controller.sizeText(), QStringLiteral("2 pt"));

    bar.controller.setOpacityEnabled(false);
    bar.controller.setOpacityValue(150);
    EXPECT_EQ(bar.controller.opacityValue(), 100);
    bar.controller.setOpacityValue(-5);
    // The value is limited to 0 to 100 and stored even while the switch is off; only alpha ignores
    // it until then.
    EXPECT_EQ(bar.defaults.integerForKey(QStringLiteral("previewOpacityValue")), 0);
    EXPECT_EQ(bar.config.alpha(), 1.0); // the switch is off
    bar.controller.setOpacityValue(40);
    bar.controller.setOpacityEnabled(true);
    EXPECT_DOUBLE_EQ(bar.config.alpha(), 0.4);
}

TEST(PreviewSettings, SampleTextAndDisplayTypes)
{
    Bar bar;
    bar.defaults.setString(QStringLiteral("First\nSecond"), QStringLiteral("multilinePreviewString"));
    bar.defaults.setString(QStringLiteral("Falls"), QStringLiteral("waterfallPreviewString"));
    // The decimal reference 66 becomes B, the U+ form is read as hexadecimal, and the line break
    // goes without leaving a space.
    EXPECT_EQ(bar.controller.applySampleText(QStringLiteral("A&#66;C\r\nD&#U+1F600;")),
              QStringLiteral("ABCD\U0001F600"));
    EXPECT_EQ(bar.defaults.stringForKey(QStringLiteral("infoPreviewText")), QStringLiteral("ABCD\U0001F600"));
    // Each display type reads its own text: 1 the multiline string split at line breaks, 2 the
    // waterfall string, 0 the sample text.
    bar.controller.setDisplayType(1);
    EXPECT_FALSE(bar.controller.sampleFieldVisible());
    EXPECT_EQ(bar.config.lines(), (QStringList{"First", "Second"}));
    bar.controller.setDisplayType(2);
    EXPECT_FALSE(bar.controller.sizeControlsVisible());
    EXPECT_EQ(bar.config.lines(), QStringList{"Falls"});
    bar.controller.setDisplayType(0);
    EXPECT_EQ(bar.config.lines(), QStringList{"ABCD\U0001F600"});

    // Only local faces: each keystroke at once; with server previews 1 s after the last one.
    bar.controller.sampleTextTyped(QStringLiteral("x"), false);
    EXPECT_EQ(bar.controller.sampleText(), QStringLiteral("x"));
    bar.controller.sampleTextTyped(QStringLiteral("xy"), true);
    bar.controller.sampleTextTyped(QStringLiteral("xyz"), true);
    // Still the old text: both delayed keystrokes are waiting, and only the last one, "xyz", is
    // expected to arrive.
    EXPECT_EQ(bar.controller.sampleText(), QStringLiteral("x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.controller.sampleText() == QStringLiteral("xyz"); }, 3000));
}

TEST(PreviewSettings, TrackingLocksKerning)
{
    Bar bar;
    // Kerning is switched off first, so finding it on in the config shows that tracking forces it.
    // The lock needs both the switch and a value other than 0.
    bar.controller.setKerningEnabled(false);
    bar.controller.setTracking(true, 100);
    EXPECT_TRUE(bar.controller.kerningLocked());
    EXPECT_TRUE(bar.config.kerningEnabled());
    bar.controller.setTracking(true, 0);
    EXPECT_FALSE(bar.controller.kerningLocked());
    bar.controller.setTracking(false, 100);
    EXPECT_FALSE(bar.controller.kerningLocked());
}

} // namespace previewsettings_test
