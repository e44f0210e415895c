// The information window on a Type 1 face, as a user opens it in the running application: the
// window shows at once while fontforge converts the face for drawing, and the face follows; a
// second look converts nothing; a damaged file or a missing fontforge is said in the window,
// which stays usable; closing the window or quitting during a conversion leaves no process.
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

#include "inspect/facerequest.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/infowindow.h"
#include "library/fontconversion.h"
#include "print/textengine.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

const char *const kFace = "TypariumSans-Bold";

QString copyInto(const QString &folder, const char *fixture)
{
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/TypariumSans-Bold.pfb");
    EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(fixture)), target)) << fixture;
    return target;
}

// A folder whose fontforge waits before it does the real work, to make the conversion longer
// than the window's opening; one process all along (exec), as the real one is.
QString slowConverterFolder(double seconds)
{
    const QString folder = QDir::homePath() + QStringLiteral("/slow-converter");
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/fontforge"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/usr/bin/python3\nimport os, sys, time\ntime.sleep(%1)\n"
                                "os.execv('/usr/bin/fontforge', ['fontforge'] + sys.argv[1:])\n")
                     .arg(seconds)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// PATH with `folder` in front (or alone) for the guard's life.
class PathGuard
{
public:
    PathGuard(const QString &folder, bool alone)
        : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", alone ? folder.toUtf8() : folder.toUtf8() + ':' + m_old);
    }
    ~PathGuard() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// Every process whose command line names `marker`.
QList<qint64> processesNaming(const QString &marker)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker.toUtf8()))
            found.append(pid);
    }
    return found;
}

// A double click on the face's row; `took` gets how long the click held the main thread. Right
// after a window closed, the click may come before the closed window is forgotten.
InfoWindow *openInformation(MainWindowFrame *frame, qint64 *took = nullptr)
{
    QAbstractItemView *view = frame->fontView();
    QModelIndex row;
    waitUntil([&] { return (row = rowShowing(view, QStringLiteral("Typarium Sans Bold"))).isValid(); });
    EXPECT_TRUE(row.isValid());
    if (!row.isValid())
        return nullptr;
    view->scrollTo(row);
    const QPoint at = view->visualRect(row).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    if (took)
        *took = clock.elapsed();
    InfoWindow *info = nullptr;
    waitUntil([&] { return (info = visibleInfoWindow()) != nullptr; });
    return info;
}

void closeWindow(InfoWindow *info)
{
    QTest::keyClick(info, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return visibleInfoWindow() == nullptr; }));
}

void startClean()
{
    FontConversion::shared().clear();
    TextEngine::FaceCache::shared().clear();
}

} // namespace

TEST(UserPathsTypeOneInfo, TheWindowShowsAtOnceTheFaceFollowsAndASecondLookConvertsNothing)
{
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Type 1"), "type1-forms/TypariumSans-Bold.pfb");
    startClean();
    constexpr double kConverterDelay = 4.0;
    const PathGuard slow(slowConverterFolder(kConverterDelay), false);
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);

        qint64 took = 0;
        InfoWindow *info = openInformation(frame, &took);
        ASSERT_TRUE(info);
        // Shown while fontforge still works, the summary already there.
        EXPECT_LT(took, qint64(kConverterDelay * 1000));
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Converting);
        EXPECT_TRUE(info->conversionStatus()->isVisible());
        EXPECT_TRUE(info->conversionStatus()->text().contains(QStringLiteral("Converting")))
            << info->conversionStatus()->text().toStdString();
        EXPECT_EQ(info->windowTitle(), QStringLiteral("Typarium Sans Bold"));
        // The tabs that draw the face answer meanwhile, without it.
        info->tabs()->setCurrentIndex(1);
        EXPECT_FALSE(info->characterGrid()->face());

        ASSERT_TRUE(waitUntil([&] { return info->faceRequest().state() != FaceRequest::State::Converting; },
                              90000));
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Ready)
            << info->faceRequest().message().toStdString();
        EXPECT_FALSE(info->conversionStatus()->isVisible());
        ASSERT_TRUE(info->characterGrid()->face());
        EXPECT_EQ(info->characterGrid()->face()->postScriptName(), QLatin1String(kFace));
        const int runs = FontConversion::shared().runCount();
        closeWindow(info);

        // The drawing faces forgotten, the converted copy is not: the face is there at once.
        TextEngine::FaceCache::shared().clear();
        info = openInformation(frame);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Ready);
        EXPECT_FALSE(info->conversionStatus()->isVisible());
        info->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(info->characterGrid()->face());
        EXPECT_EQ(FontConversion::shared().runCount(), runs);
        closeWindow(info);
    });
}

namespace {

// Opens the window on the face, waits for the conversion's end and checks the window says
// `expected` and still works: every tab, the preview text, Escape.
void expectTheWindowSays(MainWindowFrame *frame, const QString &expected)
{
    const QPointer<InfoWindow> info = openInformation(frame);
    ASSERT_TRUE(info);
    ASSERT_TRUE(waitUntil([&] { return info->faceRequest().state() != FaceRequest::State::Converting; },
                          90000));
    EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Failed);
    EXPECT_TRUE(info->conversionStatus()->isVisible());
    EXPECT_TRUE(info->conversionStatus()->text().contains(expected))
        << info->conversionStatus()->text().toStdString();
    for (int tab = 0; tab < 4; ++tab) {
        info->tabs()->setCurrentIndex(tab);
        QTest::qWait(20);
        ASSERT_TRUE(info && info->isVisible()) << "the window went on tab " << tab;
    }
    EXPECT_FALSE(info->characterGrid()->face());
    info->previewTextField()->setFocus();
    QTest::keyClicks(info->previewTextField(), QStringLiteral("abc"));
    EXPECT_TRUE(info->previewTextField()->text().endsWith(QStringLiteral("abc")));
    closeWindow(info);
}

} // namespace

TEST(UserPathsTypeOneInfo, ADamagedFileIsSaidInTheWindowWhichStaysUsable)
{
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Damaged"), "type1-damaged/TypariumSans-Bold.pfb");
    startClean();
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        expectTheWindowSays(frame, QStringLiteral("no glyphs"));
        // What fontforge made of the file is kept: the next look runs nothing.
        const int after = FontConversion::shared().runCount();
        TextEngine::FaceCache::shared().clear();
        expectTheWindowSays(frame, QStringLiteral("no glyphs"));
        EXPECT_EQ(FontConversion::shared().runCount(), after);
    });
}

TEST(UserPathsTypeOneInfo, WithoutFontforgeTheWindowSaysSo)
{
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Type 1"), "type1-forms/TypariumSans-Bold.pfb");
    startClean();
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        const PathGuard none(QDir::homePath() + QStringLiteral("/no-programs"), true);
        // Whatever a preview converted before is forgotten.
        startClean();
        expectTheWindowSays(frame, QStringLiteral("fontforge"));
    });
}

TEST(UserPathsTypeOneInfo, ClosingTheWindowOrQuittingDuringAConversionLeavesNoProcess)
{
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Type 1"), "type1-forms/TypariumSans-Bold.pfb");
    startClean();
    const QString converter = slowConverterFolder(120);
    const PathGuard slow(converter, false);
    QElapsedTimer quitClock;
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        TextEngine::FaceCache::shared().clear();
        InfoWindow *info = openInformation(frame);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Converting);
        ASSERT_TRUE(waitUntil([&] { return !processesNaming(converter).isEmpty(); }));
        // Closed while fontforge works: the result has nowhere to go, and nothing breaks.
        closeWindow(info);
        QTest::qWait(100);
        EXPECT_FALSE(processesNaming(converter).isEmpty());
        quitClock.start();
    });
    // The quit did not wait for the two minutes of the conversion, nor left it running.
    EXPECT_LT(quitClock.elapsed(), 30000);
    EXPECT_TRUE(waitUntil([&] { return processesNaming(converter).isEmpty(); }, 5000));
}
