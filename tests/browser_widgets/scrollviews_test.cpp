/*
 * Lays a PreviewScrollView over a red parent of the same 200 by 200 size and checks that the
 * centre pixel still renders red, so the scroll view must not paint an opaque background.
 */
#include "widgettestutil.h"

#include "browser/widgets/scrollviews.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace scrollviews_test {

TEST(ScrollViewsTest, PreviewsShowThrough)
{
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette red = back.palette();
    red.setColor(QPalette::Window, Qt::red);
    back.setPalette(red);
    back.resize(200, 200);
    auto *preview = new PreviewScrollView(&back);
    preview->setFrameShape(QFrame::NoFrame);
    preview->setGeometry(0, 0, 200, 200);
    back.show();
    const QColor seen = probe(renderWidget(back), 100, 100);
    EXPECT_GT(seen.red(), 200);
    EXPECT_LT(seen.green(), 60);
}

} // namespace scrollviews_test
