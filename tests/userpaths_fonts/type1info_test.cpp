// The information window on faces without sfnt data of their own, as a user opens it in the
// running application: a Type 1 face is drawn at once, made into an OpenType font in the
// process, with no converter run even when fontforge is missing; an SVG font's window shows
// at once while fontforge converts the face for drawing, and the face follows; a second look
// converts nothing; a damaged file (left to fontforge) or a missing fontforge is said in the
// window, which stays usable; closing the window or quitting during a conversion leaves no
// process.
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

namespace type1info_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

// A face of each road: its fixture, its PostScript name and the text of its row.
struct Sample {
    const char *fixture;
    const char *psName;
    const char *row;
};
const Sample kTypeOne{"type1-forms/TypariumSans-Bold.pfb", "TypariumSans-Bold", "Typarium Sans Bold"};
const Sample kSvg{"TypariumTest-Regular.svg", "TypariumTest-Regular", "TypariumTest-Regular"};

QString copyInto(const QString &folder, const char *fixture)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + QFileInfo(QString::fromLatin1(fixture)).fileName();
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
InfoWindow *openInformation(MainWindowFrame *frame, const Sample &sample, qint64 *took = nullptr)
{
    QAbstractItemView *view = frame->fontView();
    QModelIndex row;
    waitUntil([&] { return (row = rowShowing(view, QString::fromLatin1(sample.row))).isValid(); });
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

// A Type 1 face is drawn at once: no converter runs, even with fontforge missing.
TEST(UserPathsTypeOneInfo, TheFaceIsDrawnAtOnceWithoutAConverter)
{
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Type 1"), kTypeOne.fixture);
    startClean();
    const PathGuard none(QDir::homePath() + QStringLiteral("/no-programs"), true);
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        const int runs = FontConversion::shared().runCount();
        InfoWindow *info = openInformation(frame, kTypeOne);
        ASSERT_TRUE(info);
        ASSERT_TRUE(waitUntil([&] { return info->faceRequest().state() != FaceRequest::State::Converting; }));
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Ready)
            << info->faceRequest().message().toStdString();
        EXPECT_FALSE(info->conversionStatus()->isVisible());
        info->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(info->characterGrid()->face());
        EXPECT_EQ(info->characterGrid()->face()->postScriptName(), QLatin1String(kTypeOne.psName));
        EXPECT_EQ(FontConversion::shared().runCount(), runs);
        closeWindow(info);
    });
}

TEST(UserPathsTypeOneInfo, TheWindowShowsAtOnceTheFaceFollowsAndASecondLookConvertsNothing)
{
    // Its folder opened: a file ending in ".svg" alone opens as a document to scan.
    const QString file = QFileInfo(copyInto(QDir::homePath() + QStringLiteral("/SVG"), kSvg.fixture)).path();
    startClean();
    constexpr double kConverterDelay = 4.0;
    const PathGuard slow(slowConverterFolder(kConverterDelay), false);
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);

        qint64 took = 0;
        InfoWindow *info = openInformation(frame, kSvg, &took);
        ASSERT_TRUE(info);
        // Shown while fontforge still works, the summary already there.
        EXPECT_LT(took, qint64(kConverterDelay * 1000));
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Converting);
        EXPECT_TRUE(info->conversionStatus()->isVisible());
        EXPECT_TRUE(info->conversionStatus()->text().contains(QStringLiteral("Converting")))
            << info->conversionStatus()->text().toStdString();
        EXPECT_TRUE(info->windowTitle().startsWith(QLatin1String(kSvg.row))) << info->windowTitle().toStdString();
        // The tabs that draw the face answer meanwhile, without it.
        info->tabs()->setCurrentIndex(1);
        EXPECT_FALSE(info->characterGrid()->face());

        ASSERT_TRUE(waitUntil([&] { return info->faceRequest().state() != FaceRequest::State::Converting; },
                              90000));
        EXPECT_EQ(info->faceRequest().state(), FaceRequest::State::Ready)
            << info->faceRequest().message().toStdString();
        EXPECT_FALSE(info->conversionStatus()->isVisible());
        ASSERT_TRUE(info->characterGrid()->face());
        EXPECT_EQ(info->characterGrid()->face()->postScriptName(), QLatin1String(kSvg.psName));
        const int runs = FontConversion::shared().runCount();
        closeWindow(info);

        // The drawing faces forgotten, the converted copy is not: the face is there at once.
        TextEngine::FaceCache::shared().clear();
        info = openInformation(frame, kSvg);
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
void expectTheWindowSays(MainWindowFrame *frame, const Sample &sample, const QString &expected)
{
    const QPointer<InfoWindow> info = openInformation(frame, sample);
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
    // What this process cannot read goes to fontforge, which makes a font of no glyphs of it.
    const QString file = copyInto(QDir::homePath() + QStringLiteral("/Damaged"), "type1-damaged/TypariumSans-Bold.pfb");
    startClean();
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        expectTheWindowSays(frame, kTypeOne, QStringLiteral("no glyphs"));
        // What fontforge made of the file is kept: the next look runs nothing.
        const int after = FontConversion::shared().runCount();
        TextEngine::FaceCache::shared().clear();
        expectTheWindowSays(frame, kTypeOne, QStringLiteral("no glyphs"));
        EXPECT_EQ(FontConversion::shared().runCount(), after);
    });
}

TEST(UserPathsTypeOneInfo, WithoutFontforgeTheWindowSaysSo)
{
    // Its folder opened: a file ending in ".svg" alone opens as a document to scan.
    const QString file = QFileInfo(copyInto(QDir::homePath() + QStringLiteral("/SVG"), kSvg.fixture)).path();
    startClean();
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        const PathGuard none(QDir::homePath() + QStringLiteral("/no-programs"), true);
        // Whatever a preview converted before is forgotten.
        startClean();
        expectTheWindowSays(frame, kSvg, QStringLiteral("fontforge"));
    });
}

TEST(UserPathsTypeOneInfo, ClosingTheWindowOrQuittingDuringAConversionLeavesNoProcess)
{
    // Its folder opened: a file ending in ".svg" alone opens as a document to scan.
    const QString file = QFileInfo(copyInto(QDir::homePath() + QStringLiteral("/SVG"), kSvg.fixture)).path();
    startClean();
    const QString converter = slowConverterFolder(120);
    const PathGuard slow(converter, false);
    QElapsedTimer quitClock;
    runApplication({file}, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        TextEngine::FaceCache::shared().clear();
        InfoWindow *info = openInformation(frame, kSvg);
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

} // namespace type1info_test
