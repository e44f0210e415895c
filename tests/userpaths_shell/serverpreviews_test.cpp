// Fonts of a server that are not on this computer, previewed in the library window: a user
// whose restrictions allow server-drawn previews sees the picture the server rendered in the
// font's row; a font the server will not render keeps an empty row with its reason.
#include "serverpaths.h"
#include "testenv.h"
#include "../peers/fontserver/fontserverpeer.h"
#include "browser/previewtablemodel.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

// Fills the whole picture with one colour and encodes it in memory. The format is named because a
// buffer has no file suffix to tell it from. PNG loses nothing, so the test can later compare a
// pixel with exactly this colour.
std::string pngOf(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(UserPathsServerPreviews, FontsNotDownloadedShowTheServersPicture)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-previews";
    FontServerAccounts::Account ada{"ada", FontServerAccounts::md5Hex("s3cret"), "7"};
    ada.restrictionsXml = "<offlineUsage>-1</offlineUsage><enableWYSIWYG>-1</enableWYSIWYG>";
    accounts.accounts = {ada};
    FontServerSets sets;
    // Both fonts are in the user's set, so selecting the set has to list two rows, the one that
    // will be drawn and the one that will be refused.
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {801, 802}, {}}};
    sets.containers = {{801, "TypariumSans-Bold.otf", fixtureBytes("TypariumSans-Bold.otf")},
                       {802, "GlyphCFF-Regular.otf", fixtureBytes("GlyphCFF-Regular.otf")}};
    const std::string picture = pngOf({240, 40}, QColor(20, 40, 160));
    const FontServerPeer::Script setScript = sets.script(accounts);
    // Answers the two preview requests itself and hands every other code to the sets' script. It
    // holds accounts, picture and setScript by reference; they are declared before the peer and so
    // outlive it.
    accounts.others = [&](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
        if (request.code != 5555 && request.code != 5556)
            return setScript(request);
        // Comes before the choice by font, so a picture is given only to a request that carries a
        // live session.
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {FontServerPeer::Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        if (FontServerAccounts::valueOf(request.xml, "containerId") == "801")
            return {FontServerPeer::Op::send(FontServerPeer::previewReply(picture, accounts.databaseIdentifier))};
        // Reached by 802: the refusal is a proper reply with an error and no picture, not a
        // silence.
        return {FontServerPeer::Op::send(accounts.reply(0, {}, 40, "This font cannot be rendered"))};
    };
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        auto *preview = frame->findChild<QAbstractItemView *>(QStringLiteral("previewTable"));
        // findChild gives null when no widget has that name; stopping here leaves the lambda
        // before any of the three is used.
        ASSERT_TRUE(sources && list && preview);
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        // The session is found by the identifier given to the accounts above, so the two strings
        // must stay the same.
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-previews"));
        ASSERT_TRUE(session && session->controller());
        const FontContainerPtr bold = session->controller()->containerController().containerWithID(801);
        const FontContainerPtr regular = session->controller()->containerController().containerWithID(802);
        // The starting point of the test: with the font files already here, a preview would not
        // prove that the server drew it.
        ASSERT_TRUE(bold && regular && bold->isNotDownloadedFromServer() && regular->isNotDownloadedFromServer());

        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }));
        // The command toggles, so it is sent only while the preview is hidden; otherwise it would
        // close it.
        if (!preview->isVisible())
            QTest::keySequence(frame, frame->actionNamed(QStringLiteral("togglePreview:"))->shortcut());
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
        list->setFocus();
        // Selects both rows at once, so the preview gets a row for each font. The list needs the
        // focus set above to take the key.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return preview->model()->rowCount() == 2; }));

        PreviewTableModel *model = frame->previewModel();
        // Looks the picture up afresh on each call, so it can be polled. A null image means either
        // that the font is not in the preview or that it has no picture; the wait for two preview
        // rows above rules out the first.
        const auto pictureOf = [&](const FontContainerPtr &container) {
            for (const FontPtr &font : model->previewFonts())
                if (font->container() == container)
                    return model->serverPicture(font);
            return QImage();
        };
        ASSERT_TRUE(waitUntil([&] { return !pictureOf(bold).isNull(); }));
        EXPECT_EQ(pictureOf(bold).size(), QSize(240, 40));
        // The picture has a single colour, so one pixel inside its 240 by 40 area speaks for all
        // of it.
        EXPECT_EQ(pictureOf(bold).pixelColor(5, 5), QColor(20, 40, 160));
        // The refused font was asked for too, and keeps no picture.
        ASSERT_TRUE(waitUntil([&] {
            // Without a recorded request for 802, its missing picture could just mean that nobody
            // had asked yet.
            for (const auto &request : peer.requests())
                if (request.code == 5555 && FontServerAccounts::valueOf(request.xml, "containerId") == "802")
                    return true;
            return false;
        }));
        // The request is on record before its reply has been handled here, so the refusal gets a
        // moment to arrive before the picture is checked.
        QTest::qWait(200);
        EXPECT_TRUE(pictureOf(regular).isNull());
        // Nothing was downloaded to draw them.
        for (const auto &request : peer.requests())
            EXPECT_NE(request.code, 701);
    });
}

} // namespace
