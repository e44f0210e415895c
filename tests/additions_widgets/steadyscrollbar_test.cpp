#include "additions/widgets/focusframestyle.h"
#include "additions/widgets/steadyscrollbar.h"

#include "widgetrenders.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace steadyscrollbar_test {

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool counting = true; // not while the test renders the bar itself
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && counting)
            ++paints;
        return false;
    }
};

// A list's bar: far more rows than pixels of track, drawn by the list's style.
struct ShownBar
{
    FocusFrameStyle style;
    SteadyScrollBar bar{Qt::Vertical};
    PaintCounter counter;
    explicit ShownBar(int maximum)
    {
        bar.setStyle(&style);
        bar.setRange(0, maximum);
        bar.setPageStep(47);
        bar.resize(14, 400);
        bar.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
        settle();
        bar.installEventFilter(&counter);
    }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

// Row by row through a long list, the bar is drawn again only when it would look different,
// and whenever it is not, it looks as when it was last drawn (at either pixel ratio), ends
// included.
TEST(SteadyScrollBar, IsRedrawnOnlyWhenItsPixelsChange)
{
    ShownBar shown(100'000);
    for (const int start : {0, 50'000, 100'000 - 1200}) {
        shown.bar.setValue(start);
        shown.settle();
        const auto renders = [&shown] {
            shown.counter.counting = false;
            std::pair images{render(shown.bar, 1), render(shown.bar, 2)};
            shown.counter.counting = true;
            return images;
        };
        auto drawn = renders();
        const int paintsBefore = shown.counter.paints;
        for (int value = start + 1; value <= start + 1200; ++value) {
            const int paints = shown.counter.paints;
            shown.bar.setValue(value);
            shown.settle();
            ASSERT_LE(shown.counter.paints, paints + 1) << value;
            if (shown.counter.paints > paints)
                drawn = renders();
            else
                ASSERT_EQ(renders(), drawn) << "not redrawn at " << value;
        }
        const int redrawn = shown.counter.paints - paintsBefore;
        EXPECT_GT(redrawn, 0) << "the thumb never moved from " << start;
        EXPECT_LT(redrawn, 100) << "redrawn for rows that moved no pixel from " << start;
    }
}

// A new range or page moves the thumb and the bar shows it.
TEST(SteadyScrollBar, IsRedrawnForANewRangeOrPage)
{
    ShownBar shown(100'000);
    shown.bar.setValue(50'000);
    shown.settle();
    shown.counter.counting = false;
    const QImage before = render(shown.bar, 1);
    struct Case
    {
        const char *what;
        std::function<void(QScrollBar &)> change;
    };
    for (const Case &c : {Case{"range", [](QScrollBar &bar) { bar.setMaximum(60'000); }},
                          Case{"page", [](QScrollBar &bar) { bar.setPageStep(20'000); }}}) {
        const int paints = shown.counter.paints;
        shown.counter.counting = true;
        c.change(shown.bar);
        shown.settle();
        shown.counter.counting = false;
        EXPECT_EQ(shown.counter.paints, paints + 1) << c.what;
        EXPECT_NE(render(shown.bar, 1), before) << c.what;
    }
}

} // namespace steadyscrollbar_test
