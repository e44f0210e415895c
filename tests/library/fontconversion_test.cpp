// The conversion of faces without sfnt data: a Type 1 program made into a font in the process,
// what it cannot read given to fontforge; every result kept per file as it is on disk, a
// damaged file said as such, and a converter that hangs ended by the time limit or by a
// cancel.
#include "library/fontconversion.h"
#include "testenv.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace fontconversion_test {

namespace {

QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

QString copyOf(const QTemporaryDir &folder, const char *name, const QString &as)
{
    const QString target = folder.filePath(as);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixture(name), target));
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// PATH with a folder in front whose fontforge never ends on its own.
class HungConverter
{
public:
    HungConverter() : m_path(qgetenv("PATH"))
    {
        QFile script(m_folder.filePath(QStringLiteral("fontforge")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/usr/bin/python3\nimport time\ntime.sleep(600)\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_folder.path().toUtf8() + ':' + m_path);
    }
    ~HungConverter() { qputenv("PATH", m_path); }
    // Whether a process of it still runs.
    bool running() const
    {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(m_folder.path().toUtf8()))
                return true;
        }
        return false;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};

} // namespace

TEST(FontConversion, KeepsWhatWasMadeOfEachFileAsItIsOnDisk)
{
    QTemporaryDir folder;
    FontConversion conversion;
    const QString file = copyOf(folder, "TypariumSans-Bold.pfb", QStringLiteral("face.pfb"));
    const int before = conversion.runCount();
    EXPECT_FALSE(conversion.cached(file));
    // A Type 1 program: made here, fontforge not run.
    const FontConversion::Result first = conversion.convert(file);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_TRUE(first.data.startsWith("OTTO"));
    EXPECT_EQ(conversion.convert(file).data, first.data);
    ASSERT_TRUE(conversion.cached(file));
    EXPECT_EQ(conversion.runCount(), before);
    // An SVG font: fontforge's.
    const QString svg = copyOf(folder, "TypariumTest-Regular.svg", QStringLiteral("face.svg"));
    const FontConversion::Result converted = conversion.convert(svg);
    ASSERT_TRUE(converted.ok()) << converted.error.toStdString();
    EXPECT_EQ(conversion.convert(svg).data, converted.data);
    EXPECT_EQ(conversion.runCount(), before + 1);

    // Another file in its place (a damaged one, of another time, which fontforge takes):
    // converted again, and what fontforge made of it, a font of no glyphs, is a failure that
    // is kept too.
    copyOf(folder, "type1-damaged/TypariumSans-Bold.pfb", QStringLiteral("face.pfb"));
    {
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }
    EXPECT_FALSE(conversion.cached(file));
    const FontConversion::Result damaged = conversion.convert(file);
    EXPECT_FALSE(damaged.ok());
    EXPECT_TRUE(damaged.error.contains(QStringLiteral("no glyphs"))) << damaged.error.toStdString();
    EXPECT_EQ(conversion.runCount(), before + 2);
    EXPECT_EQ(conversion.convert(file).error, damaged.error);
    EXPECT_EQ(conversion.runCount(), before + 2);

    // Nothing to convert: said at once, no run.
    const FontConversion::Result missing = conversion.convert(folder.filePath(QStringLiteral("gone.pfb")));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_EQ(conversion.runCount(), before + 2);
}

TEST(FontConversion, AHungConverterIsEndedByTheTimeLimitOrByACancelAndNotKept)
{
    QTemporaryDir folder;
    // An SVG font: fontforge converts it.
    const QString file = copyOf(folder, "TypariumTest-Regular.svg", QStringLiteral("face.svg"));
    {
        const HungConverter hung;
        FontConversion conversion;
        conversion.setTimeout(300);
        QElapsedTimer clock;
        clock.start();
        const FontConversion::Result late = conversion.convert(file);
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_TRUE(late.error.contains(QStringLiteral("too long"))) << late.error.toStdString();
        EXPECT_FALSE(hung.running());
    }
    {
        const HungConverter hung;
        FontConversion conversion;
        conversion.setTimeout(20000); // a bound should the cancel fail
        // Two callers of the same file share one run, and one cancel ends it for both.
        FontConversion::Result results[2];
        std::thread callers[2];
        for (int i = 0; i < 2; ++i)
            callers[i] = std::thread([&, i] { results[i] = conversion.convert(file); });
        QElapsedTimer clock;
        clock.start();
        while (!hung.running() && clock.elapsed() < 30000)
            QThread::msleep(20);
        ASSERT_TRUE(hung.running());
        QThread::msleep(500); // the second caller waits for the first's run by then
        conversion.cancelRunning();
        for (std::thread &caller : callers)
            caller.join();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(conversion.runCount(), 1);
        for (const FontConversion::Result &result : results)
            EXPECT_FALSE(result.ok());
        EXPECT_FALSE(hung.running());
        EXPECT_FALSE(conversion.cached(file));
    }
    // The real converter afterwards: the ended runs were no verdict on the file.
    FontConversion conversion;
    EXPECT_TRUE(conversion.convert(file).ok());
}

} // namespace fontconversion_test
