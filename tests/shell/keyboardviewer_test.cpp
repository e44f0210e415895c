#include "shell/keyboardviewer.h"

#include "eventloop.h"
#include "platform/keyboardlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Programs of the test's own on a PATH of their own.
struct FakePrograms
{
    QString folder = QDir::homePath() + "/fakebin";
    QByteArray savedPath = qgetenv("PATH");
    FakePrograms()
    {
        QDir().mkpath(folder);
        qputenv("PATH", folder.toUtf8());
    }
    ~FakePrograms() { qputenv("PATH", savedPath); }
    QString add(const QString &name, const QByteArray &script = "#!/bin/sh\n")
    {
        const QString path = folder + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

} // namespace

TEST(KeyboardViewer, LayoutViewerFirstThenOnScreenKeyboards)
{
    FakePrograms programs;
    KeyboardLayoutNames german;
    german.layout = "de,us";
    german.variant = "nodeadkeys,";
    EXPECT_TRUE(KeyboardViewer::find(german).path.isEmpty()); // nothing installed: the caller beeps

    const QString florence = programs.add("florence");
    EXPECT_EQ(KeyboardViewer::find(german).path, florence);
    const QString onboard = programs.add("onboard");
    EXPECT_EQ(KeyboardViewer::find(german).path, onboard);

    const QString viewer = programs.add("gkbd-keyboard-display");
    const KeyboardViewer::Program program = KeyboardViewer::find(german);
    EXPECT_EQ(program.path, viewer);
    EXPECT_EQ(program.arguments, QStringList({"-l", "de\tnodeadkeys"}));
    german.variant.clear();
    EXPECT_EQ(KeyboardViewer::find(german).arguments, QStringList({"-l", "de"}));
}

TEST(KeyboardViewer, ShowStartsTheViewer)
{
    FakePrograms programs;
    EXPECT_FALSE(KeyboardViewer::show());
    const QString marker = QDir::homePath() + "/started";
    programs.add("onboard", "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n");
    EXPECT_TRUE(KeyboardViewer::show());
    EXPECT_TRUE(turnEventLoopUntil([&] { return QFileInfo::exists(marker); }, 10000));
}
