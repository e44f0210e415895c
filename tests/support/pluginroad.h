#pragma once

// For the plug-in road tests: the application runs as the desktop starts it, in the test's
// HOME on a private bus, with the two test fonts added to its library; the plug-ins' own
// request tells how many of a font the library holds.
#include "endprogram.h"
#include "privatebus.h"
#include "testenv.h"

#include "tpxevents.h"
#include "tpxnotifyhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <csignal>
#include <sys/types.h>
#include <string>

namespace Road {

inline QString buildPath(const QString &relative)
{
    // The test program lives in <build>/tests.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(relative);
}

inline QString applicationProgram()
{
    return buildPath(QStringLiteral("app/typarium"));
}

inline QString hostProgram()
{
    return buildPath(QStringLiteral("tools/hostsim/typarium-hostsim"));
}

// The PostScript names every program on the system sees.
inline QStringList fontconfigNames()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":"), QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QStringList names = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.removeDuplicates();
    return names;
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// How many of the fonts the application's library holds, asked as a plug-in asks.
inline uint32_t libraryCount(const std::string &psName)
{
    auto record = std::make_shared<TPX::TPXFontInfo>();
    record->font.psName = psName;
    TPX::TPXFontInfoEvent show;
    show.fontList = {record};
    show.build();
    show.send();
    return show.hasValidReply ? record->font.count : 0;
}

// The library's answer for one font, asked as a dialog refreshes its list: nothing is
// activated by it.
inline TPX::TPXFontInfoPtr fontState(const std::string &psName)
{
    auto record = std::make_shared<TPX::TPXFontInfo>();
    record->font.psName = psName;
    record->font.syncID = psName;
    TPX::TPXFontRequestEvent state;
    state.activate = false;
    state.fontList = {record};
    state.build();
    state.send();
    return record;
}

// A request text as it stands, and the application's reply.
inline std::string sendRequest(const std::string &text)
{
    return TPX::NotifiyHandlerFactory::getNotifyHandler(false)->SendToTpx(text);
}

// Deactivates the library's face as the user does in the application; the reply leaves once
// it is done.
inline void deactivate(const std::string &psName)
{
    const std::string container = fontState(psName)->font.containerID;
    ASSERT_FALSE(container.empty()) << psName;
    ASSERT_NE(sendRequest("<cmd>deactivationRequest</cmd>\n<font>\n<containerID>" + container
                          + "</containerID>\n<psName>" + psName + "</psName>\n</font>\n</cmd>\n")
                  .find("deactivationRequestReply"),
              std::string::npos);
}

// Waits until fontconfig lists the name (or no longer does).
inline bool waitForFontconfig(const QString &psName, bool listed, int milliseconds = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (fontconfigNames().contains(psName) != listed) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The application on a bus of the test's own, started with a folder holding
// TypariumTest-Regular and TypariumSans-Bold; the library takes them without activating
// them. Stopped when it goes out of scope.
class Application
{
public:
    Application() = default;
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;
    ~Application()
    {
        EXPECT_TRUE(EndProgram::end(m_process)) << "Typarium did not end when asked to quit";
    }

    // Returns once the library holds both fonts; wrap in ASSERT_NO_FATAL_FAILURE.
    // `pluginsActivate` is the user's choice whether plug-ins' requests activate fonts;
    // `preferences` more keys and values of the preferences file.
    void start(bool pluginsActivate, const QByteArray &preferences = {})
    {
        const QString program = applicationProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        ASSERT_FALSE(m_bus.address().isEmpty());

        m_fonts = QDir::homePath() + QStringLiteral("/Test Fonts");
        QDir().mkpath(m_fonts);
        // A second start in the same HOME finds the fonts there already.
        for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
            ASSERT_TRUE(QFileInfo::exists(m_fonts + QLatin1Char('/') + QLatin1String(name))
                        || QFile::copy(QString::fromStdString(TestPaths::fixture(name)),
                                       m_fonts + QLatin1Char('/') + QLatin1String(name)));
        ASSERT_NO_FATAL_FAILURE(writeFile(
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velmora/com.velmora.Typarium.plist"),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>plugInsActivateAutomatically</key>")
                + (pluginsActivate ? "<true/>" : "<false/>")
                + "<key>activateWhileImporting</key><false/>" + preferences + "</dict></plist>\n"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {m_fonts});
        ASSERT_TRUE(m_process.waitForStarted(10000));

        QElapsedTimer timer;
        timer.start();
        while (!TPX::Bus::applicationIsRunning() && timer.elapsed() < 60000)
            QThread::msleep(100);
        ASSERT_TRUE(TPX::Bus::applicationIsRunning());
        while ((libraryCount("TypariumTest-Regular") == 0 || libraryCount("TypariumSans-Bold") == 0)
               && timer.elapsed() < 120000)
            QThread::msleep(200);
        ASSERT_EQ(libraryCount("TypariumSans-Bold"), 1u);
    }

    // Stops or continues the application's process (SIGSTOP, SIGCONT).
    void signal(int number)
    {
        if (m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), number);
    }

private:
    PrivateBus m_bus;
    QProcess m_process;
    QString m_fonts;
};

} // namespace Road
