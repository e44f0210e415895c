// The preview preferences in the running application: the settings bar's button opens them
// on the display type shown, and the waterfall sizes and OpenType features chosen there change
// the library list's preview at once and again at the next start.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/previewtableview.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/preferenceswindow.h"
#include "shell/widgets/previewpreferencespane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace previewprefs_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// The tool tips of the feature badges a pointer finds in the header band of the preview's
// first row.
QStringList badgesInFirstRow(PreviewTableView *preview)
{
    QStringList tips;
    const QRect row = preview->visualRect(preview->model()->index(0, 0));
    for (int x = row.left(); x < row.right(); x += 2)
        if (const auto hit = preview->featureBadgeAt(QPoint(x, row.top() + 9)); hit && !tips.contains(hit->toolTip))
            tips.append(hit->toolTip);
    return tips;
}

const QString kCommon = QStringLiteral("Ligatures: Common Ligatures");
const QString kRare = QStringLiteral("Ligatures: Rare Ligatures");

// The library's DejaVu Sans selected and its preview shown.
PreviewTableView *previewOfTheFont(MainWindowFrame *frame)
{
    QTreeView *sources = frame->sourceView();
    click(sources, rowShowing(sources, QStringLiteral("Fonts")));
    selectInFontList(frame, QStringLiteral("DejaVu Sans"));
    auto *preview = findIn<PreviewTableView>(frame, "previewTable");
    if (!preview)
        return nullptr;
    if (!preview->isVisible()) {
        activate(frame);
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("togglePreview:"))->shortcut());
    }
    EXPECT_TRUE(waitUntil([&] { return preview->isVisible() && preview->model()->rowCount() > 0; }));
    return preview;
}

// The settings bar's button clicked: the preferences window it brings forward.
PreferencesWindow *openFromTheBar(MainWindowFrame *frame)
{
    auto *bar = frame->findChild<PreviewSettingsBar *>();
    EXPECT_TRUE(bar);
    if (!bar)
        return nullptr;
    QTest::mouseClick(bar->configureButton(), Qt::LeftButton);
    PreferencesWindow *window = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        window = qobject_cast<PreferencesWindow *>(topLevelNamed("Preferences"));
        return window && window->isVisible();
    }));
    return window;
}

int shownDisplayType(PreferencesWindow *window)
{
    return window->previewPane()->tabs()->currentWidget()->property("displayType").toInt();
}

} // namespace

TEST(UserPathsPreviewPreferences, TheBarOpensThemAndTheirSizesAndFeaturesShapeThePreview)
{
    ASSERT_TRUE(QFile::exists(kDejaVu)) << "fonts-dejavu-core";
    const QString font = QDir::homePath() + QStringLiteral("/Fonts/DejaVuSans.ttf");
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Fonts"));
    ASSERT_TRUE(QFile::copy(kDejaVu, font));

    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        PreviewTableView *preview = previewOfTheFont(frame);
        ASSERT_TRUE(preview);
        // The features are not applied yet.
        EXPECT_TRUE(badgesInFirstRow(preview).isEmpty());

        // One line: the samples; waterfall: the waterfall's text and sizes.
        PreferencesWindow *window = openFromTheBar(frame);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Preview"));
        EXPECT_EQ(window->previewPane()->tabs()->currentIndex(), 0);
        window->close();
        auto *bar = frame->findChild<PreviewSettingsBar *>();
        activate(frame);
        QComboBox *type = bar->displayTypeSelector();
        type->setFocus();
        QTest::keyClick(type, Qt::Key_End); // the last type: waterfall
        ASSERT_EQ(type->currentIndex(), 2);
        window = openFromTheBar(frame);
        ASSERT_TRUE(window);
        EXPECT_EQ(shownDisplayType(window), 2);

        // The largest sizes removed make the waterfall shorter.
        const int before = preview->visualRect(preview->model()->index(0, 0)).height();
        QListWidget *sizes = window->previewPane()->sizeList();
        ASSERT_GE(sizes->count(), 4);
        for (int i = 0; i < 3; ++i) {
            sizes->setCurrentRow(0);
            QTest::mouseClick(window->previewPane()->sizeRemoveButton(), Qt::LeftButton);
        }
        EXPECT_TRUE(waitUntil([&] { return preview->visualRect(preview->model()->index(0, 0)).height() < before - 100; }))
            << before << " " << preview->visualRect(preview->model()->index(0, 0)).height();

        // Applied, the features chosen by default show; rare ligatures ticked join them.
        QTabWidget *tabs = window->previewPane()->tabs();
        tabs->setCurrentIndex(tabs->count() - 1);
        auto *apply = tabs->currentWidget()->findChild<QCheckBox *>(QStringLiteral("showOpenTypeFeatures"));
        ASSERT_TRUE(apply);
        QTreeWidget *features = window->previewPane()->featureTree();
        EXPECT_FALSE(features->isEnabled());
        QTest::keyClick(apply, Qt::Key_Space);
        ASSERT_TRUE(features->isEnabled());
        EXPECT_TRUE(waitUntil([&] { return badgesInFirstRow(preview) == QStringList{kCommon}; }))
            << badgesInFirstRow(preview).join(QLatin1Char(',')).toStdString();
        QTreeWidgetItem *rare = nullptr;
        for (int group = 0; group < features->topLevelItemCount(); ++group)
            for (int i = 0; i < features->topLevelItem(group)->childCount(); ++i) {
                QTreeWidgetItem *item = features->topLevelItem(group)->child(i);
                if (item->data(0, Qt::UserRole).toInt() == 1 && item->data(0, Qt::UserRole + 1).toInt() == 4)
                    rare = item;
            }
        ASSERT_TRUE(rare);
        ASSERT_EQ(rare->checkState(0), Qt::Unchecked);
        features->setCurrentItem(rare);
        QTest::keyClick(features, Qt::Key_Space);
        ASSERT_EQ(rare->checkState(0), Qt::Checked);
        EXPECT_TRUE(waitUntil([&] { return badgesInFirstRow(preview).contains(kRare); }))
            << badgesInFirstRow(preview).join(QLatin1Char(',')).toStdString();
        window->close();
    });

    // The next start draws with them from the first row.
    runApplication([&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        PreviewTableView *preview = previewOfTheFont(frame);
        ASSERT_TRUE(preview);
        EXPECT_TRUE(waitUntil([&] { return badgesInFirstRow(preview) == (QStringList{kCommon, kRare}); }))
            << badgesInFirstRow(preview).join(QLatin1Char(',')).toStdString();
    });
}

} // namespace previewprefs_roads_test
