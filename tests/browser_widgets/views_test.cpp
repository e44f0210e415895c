/*
 * Checks the split view's divider and the activity badge, by calling their drawing and text
 * functions directly and reading sizes and pixels back.
 */
#include "widgettestutil.h"

#include "browser/widgets/conflictviews.h"
#include "browser/widgets/panels.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace views_test {

TEST(PanelsTest, SplitViewThicknessAndWidths)
{
    ExtendedSplitView split(Qt::Horizontal);
    EXPECT_EQ(split.dividerThickness(), split.style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, &split));
    // Until a thickness is set, the style's splitter width applies. Zero is a real value here and
    // does not fall back to the style.
    split.setDividerThickness(0.0);
    EXPECT_EQ(split.dividerThickness(), 0.0);
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(300, 100);

    // The own divider draws its edge lines.
    QImage image(10, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    split.setDrawOwnDivider(true);
    QPainter painter(&image);
    split.drawDividerInRect(painter, QRect(0, 0, 10, 40), &split);
    // Painting has to end before the pixels are read; the line turns the white at x = 0 from 255
    // to 128.
    painter.end();
    EXPECT_EQ(probe(image, 0, 5).red(), 128); // the edge line
}

TEST(PanelsTest, ActivityBadgeTextsAndSize)
{
    // The second argument selects the wording: 0 means activating, while 1 and 3 both give
    // deactivating. Only a count of 1 is written as a word.
    EXPECT_EQ(FontActionStatusView::textFor(1, 0), QStringLiteral("Activating one Font..."));
    EXPECT_EQ(FontActionStatusView::textFor(0, 0), QStringLiteral("Activating 0 Fonts..."));
    EXPECT_EQ(FontActionStatusView::textFor(12, 1), QStringLiteral("Deactivating 12 Fonts..."));
    EXPECT_EQ(FontActionStatusView::textFor(1, 3), QStringLiteral("Deactivating one Font..."));
    FontActionStatusView view;
    view.createBadgeWithString(QString());
    const QImage &badge = view.badge();
    EXPECT_EQ(QSizeF(badge.size()) / badge.devicePixelRatio(), QSizeF(67, 52));
    // Centred, not rounded.
    view.resize(100, 100);
    // The 67 by 52 badge in a 100 by 100 view starts at (100 - 67) / 2 = 16.5 and (100 - 52) / 2 =
    // 24.
    EXPECT_EQ(view.badgeOrigin(), QPointF(16.5, 24));
    view.createBadgeFor(3, 0);
    EXPECT_GT(view.badge().width() / view.badge().devicePixelRatio(), 67);
    const QImage render = renderWidget(view, 2.0);
    saveScreenshot(render, QStringLiteral("activity-badge-2x"));
}

} // namespace views_test
