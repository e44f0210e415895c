/*
 * Checks both directions of the broken flag, from a stored number to a reason and back, and then
 * the sentence shown for a reason, which also depends on the font's format and the printer file's
 * name.
 */
#include "library/brokenreason.h"

#include "fontfile/fontformatfilter.h"
#include "fontfile/purefont.h"

#include <gtest/gtest.h>

namespace brokenreason_test {

// The broken flag's column keeps the reader's reason; what older libraries wrote (1) and
// numbers not known here read as a reason not known, which the format stands in for.
TEST(BrokenReason, TheStoredFlagKeepsTheReasonAndOldFlagsReadAsUnknown)
{
    // 258 is 256 + 2: cut to 8 bits it would pass for TablesPastEnd, so the range has to be
    // checked before narrowing.
    const struct {
        qint64 stored;
        BrokenReason reason;
    } cases[] = {
        {0, BrokenReason::None},
        {1, BrokenReason::Unknown},
        {2, BrokenReason::TablesPastEnd},
        {3, BrokenReason::PrinterFileMissing},
        {4, BrokenReason::PrinterFileUnreadable},
        {9, BrokenReason::Unknown},
        {258, BrokenReason::Unknown},
        {-1, BrokenReason::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(brokenReasonFromStored(c.stored), quint8(c.reason)) << c.stored;
    // A font that is not broken stores 0 whatever the reason says, and a broken one without a
    // reason stores 1, so the flag never reads as unbroken.
    EXPECT_EQ(storedBrokenFlag(false, 2), 0);
    EXPECT_EQ(storedBrokenFlag(true, 0), 1);
    EXPECT_EQ(storedBrokenFlag(true, 3), 3);

    const auto text = [](BrokenReason reason, int format, const char *file = "") {
        return brokenReasonText(quint8(reason), format, QString::fromLatin1(file));
    };
    EXPECT_TRUE(text(BrokenReason::None, kFormatOpenTypeCFF).isEmpty());
    EXPECT_TRUE(text(BrokenReason::TablesPastEnd, kFormatOpenTypeCFF).startsWith("The file ends before the tables it lists"));
    EXPECT_EQ(text(BrokenReason::Unknown, kFormatOpenTypeCFF), text(BrokenReason::TablesPastEnd, kFormatOpenTypeCFF));
    EXPECT_EQ(text(BrokenReason::Unknown, kFormatPostScriptMac, "TyparSanBol"),
              text(BrokenReason::PrinterFileMissing, kFormatPostScriptMac, "TyparSanBol"));
    EXPECT_TRUE(text(BrokenReason::PrinterFileMissing, kFormatPostScriptMac, "TyparSanBol").contains("\"TyparSanBol\""));
    // Without a file name the sentence must not show an empty pair of quotes.
    EXPECT_FALSE(text(BrokenReason::PrinterFileUnreadable, kFormatPostScriptMac).contains("\"\""));
}

} // namespace brokenreason_test
