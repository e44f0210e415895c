// Error reports: which exceptions pass, the reports on disk, and the restart helper.
#include "endprogram.h"
#include "eventloop.h"
#include "privatebus.h"
#include "testenv.h"

#include "shell/errorreports.h"
#include "additions/userdefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace errorreports_test {

// The decision uses name and reason together. Some names are enough alone, such as
// NSPortTimeoutException with any text, while others need a telling part of the reason:
// NSObjectInaccessibleException passes silently with "is invalid (no connection)" but not with "is
// gone". An empty name or an empty reason is ignored too.
TEST(ErrorReports, HarmlessExceptionsAreIgnored)
{
    struct Case { const char *name; const char *reason; bool ignored; };
    const Case cases[] = {
        {"", "reason", true},
        {"NSGenericException", "", true},
        {"NSGenericException", "Invalid parameter not satisfying: aString != nil", true},
        {"NSPortTimeoutException", "anything", true},
        {"NSGenericException", "x incomprehensible archive y", true},
        {"NSGenericException", "Cannot remove an observer <SmallFontInfoView 0x1>", true},
        {"NSRangeException", "*** -[__NSArrayM objectAtIndex:]: index 4 beyond bounds [0 .. 2]",
         true},
        // Only "beyond bounds": the dialog.
        {"NSRangeException", "index 4 beyond bounds", false},
        {"NSObjectInaccessibleException", "NSDistantObject (0x1) is invalid (no connection)",
         true},
        {"NSObjectInaccessibleException", "NSDistantObject is gone", false},
        {"NSImageCacheException", "Cannot lock focus on image, Size={0, 0}", true},
        {"NSInvalidUnarchiveOperationException", "whatever", true},
        {"std::runtime_error", "100% broken", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorReports::shouldIgnoreException(QString::fromUtf8(c.name),
                                                      QString::fromUtf8(c.reason)),
                  c.ignored)
            << c.name << " / " << c.reason;
}

TEST(ErrorReports, ReportsAreWrittenPrivatelyAndOfferedOnce)
{
    // The setter takes the value first and the key second. This value must turn up in the first
    // line of the report file.
    UserDefaults::standardUserDefaults().setString(QStringLiteral("123.456000-7"),
                                                   QStringLiteral("PreferencesId"));
    // Both reports are written within moments of each other, so a file name built from the time in
    // seconds alone could make the second replace the first.
    const QString first = ErrorReports::writeReport(QStringLiteral("Error Name: A\nError Reason: B"));
    const QString second = ErrorReports::writeReport(QStringLiteral("Error Name: C\nError Reason: D"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(ErrorReports::reportsFolder()));
    // The mask keeps just the read bits of group and others, and both must be off; the owner's
    // bits do not influence the result.
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    // The file begins with the PreferencesId line, yet the summary returns the two lines passed to
    // writeReport and nothing else.
    EXPECT_EQ(ErrorReports::summaryOfReport(first),
              QStringLiteral("Error Name: A\nError Reason: B"));
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("PreferencesId: 123.456000-7\n"));
    // The exact number relies on a reports folder that holds no other pending report when the test
    // begins.
    EXPECT_EQ(ErrorReports::pendingReports().size(), 2);
    ErrorReports::markOffered(first);
    EXPECT_EQ(ErrorReports::pendingReports(), QStringList{second});
}

TEST(Relauncher, StartsTheApplicationOnlyAfterTheOldProcessEnded)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus");
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "the private session bus did not start";
    QProcess old;
    // The sleep stands in for the old application. Its 600 seconds exceed the 10 and 180 seconds
    // waited below, so it ends when the test kills it and not by itself.
    old.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(old.waitForStarted());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the restarted program open its windows on a machine without a
    // display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(TYPARIUM_EXECUTABLE),
                 {QString::fromLatin1(Relauncher::kOption), QString::number(old.processId())});
    ASSERT_TRUE(helper.waitForStarted());
    // Still the helper, waiting: its command line is its own.
    auto commandLine = [&helper] {
        // Linux keeps the arguments here separated by zero bytes, so an option can be searched for
        // as plain bytes. A file that cannot be opened counts as empty, which keeps the wait below
        // going.
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(helper.processId()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The parent learns of the exec before the new program's arguments are in place.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !commandLine().isEmpty(); }, 10000));
    EXPECT_TRUE(commandLine().contains(Relauncher::kOption));
    // The ready message is looked for on this channel later, so silence here shows that the
    // program has not started while the old process lives.
    EXPECT_TRUE(helper.readAllStandardError().isEmpty());

    old.kill();
    // Also collects the ended child. Until then its process id would still exist as a zombie, and
    // a helper watching that id could go on waiting.
    old.waitForFinished();
    QString errors;
    ASSERT_TRUE(turnEventLoopUntil(
        [&] {
            helper.waitForReadyRead(50);
            // Reading empties the buffer and the message may arrive in pieces, so the text is
            // gathered over the rounds.
            errors += QString::fromLocal8Bit(helper.readAllStandardError());
            return errors.contains(QStringLiteral("typarium: ready"));
        },
        180000))
        << errors.toStdString();
    // The same process id is read again: without the option in its command line it is no longer
    // the waiting helper.
    EXPECT_FALSE(commandLine().contains(Relauncher::kOption));
    EXPECT_TRUE(EndProgram::end(helper)) << "the restarted Typarium did not end when asked to quit";
    // Zero means that the program left through its own quit; the exit code alone would not be
    // meaningful after a crash.
    EXPECT_EQ(helper.exitCode(), 0);
}

} // namespace errorreports_test
