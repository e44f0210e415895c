// A server font the user may look at but not take: outside the user's sets, on a server that
// lets its users browse all its fonts, it is listed under the server's "Fonts" and shown by the
// picture the server renders of it.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"
#include "../peers/fontserver/serverpicture.h"

#include "browser/previewtablemodel.h"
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

namespace serverpreview_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

const QColor kPictureColour(20, 40, 160);

// How many pixels of the picture have exactly this colour.
int pixelsOf(const QImage &picture, QColor colour)
{
    const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += QColor(shot.pixel(x, y)) == colour;
    return count;
}

// ... of the widget as the user sees it.
int pixelsOf(QWidget *widget, QColor colour)
{
    return pixelsOf(widget->grab().toImage(), colour);
}

// The font list's row whose text (in any column) contains the name.
QModelIndex rowNaming(QTreeView *list, const QString &name)
{
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString().contains(name, Qt::CaseInsensitive))
                return model->index(row, 0);
    return {};
}

TEST(UserPathsServerPreview, AFontOutsideTheUsersSetsIsShownByTheServersPicture)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    addAdministratorAndUser(accounts, "DB-preview");
    accounts.accounts[1].restrictionsXml = "<offlineUsage>-1</offlineUsage><canBrowseAllFonts>-1</canBrowseAllFonts>";
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {801}, {}}};
    sets.containers = {{801, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf"), 3,
                        {{"TypariumSans-Bold", "Typarium Sans", "Bold", "Typarium Sans Bold"}}},
                       {802, "GlyphCFF-Regular.otf", fixtureString("GlyphCFF-Regular.otf"), 3,
                        {{"GlyphCFF-Regular", "Glyph CFF", "Regular", "Glyph CFF Regular"}}}};
    const std::string picture = pngOf({240, 40}, kPictureColour);
    const FontServerPeer::Script setScript = sets.script(accounts);
    accounts.others = [&](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
        if (request.code != 5555 && request.code != 5556)
            return setScript(request);
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {FontServerPeer::Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        return {FontServerPeer::Op::send(FontServerPeer::previewReply(picture, accounts.databaseIdentifier))};
    };
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        auto *preview = frame->findChild<QAbstractItemView *>(QStringLiteral("previewTable"));
        ASSERT_TRUE(sources && list && preview);
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-preview"));
        ASSERT_TRUE(session && session->controller());
        const FontContainerPtr inSet = session->controller()->containerController().containerWithID(801);
        const FontContainerPtr outside = session->controller()->containerController().containerWithID(802);
        ASSERT_TRUE(inSet && outside && outside->isNotDownloadedFromServer());
        // Only the fonts of the user's sets may be downloaded.
        EXPECT_FALSE(inSet->canOnlyPreviewButNotDownload());
        EXPECT_TRUE(outside->canOnlyPreviewButNotDownload());

        frame->activateWindow();
        // All the server's fonts are under its "Fonts" item.
        const QModelIndex server = rowTitled(sources, QStringLiteral("Studio Server"));
        ASSERT_TRUE(server.isValid());
        sources->expand(server);
        QModelIndex allFonts;
        for (int row = 0; row < sources->model()->rowCount(server); ++row)
            if (sources->model()->index(row, 0, server).data().toString() == QStringLiteral("Fonts"))
                allFonts = sources->model()->index(row, 0, server);
        ASSERT_TRUE(allFonts.isValid());
        click(sources, allFonts);
        ASSERT_TRUE(waitUntil([&] { return rowNaming(list, QStringLiteral("Glyph CFF")).isValid(); }));
        // View > Show Preview.
        if (!preview->isVisible()) {
            frame->validateAll();
            QAction *toggle = frame->actionNamed(QStringLiteral("togglePreview:"));
            ASSERT_TRUE(toggle && toggle->isEnabled());
            toggle->trigger();
        }
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
        click(list, rowNaming(list, QStringLiteral("Glyph CFF")));
        ASSERT_TRUE(waitUntil([&] { return preview->model()->rowCount() == 1; }));

        // The user sees the server's picture in the preview area.
        ASSERT_TRUE(waitUntil([&] { return pixelsOf(preview->viewport(), kPictureColour) > 200; }))
            << "server requests: " << requestsOf(peer, 5555) << " x 5555, " << requestsOf(peer, 5556) << " x 5556";

        // It was asked for as a font that may only be previewed, named as the server knows it.
        EXPECT_EQ(requestsOf(peer, 5555), 0);
        const std::string request = lastRequestOf(peer, 5556);
        ASSERT_FALSE(request.empty());
        const auto valueOf = [&](const char *key) { return FontServerAccounts::valueOf(request, key); };
        EXPECT_EQ(valueOf("containerId"), "802");
        EXPECT_EQ(valueOf("psName"), "GlyphCFF-Regular");
        EXPECT_EQ(valueOf("fullName"), "Glyph CFF Regular");
        EXPECT_EQ(valueOf("familyName"), "Glyph CFF");
        EXPECT_EQ(valueOf("faceName"), "Glyph CFF");
        EXPECT_FALSE(valueOf("height").empty());
        EXPECT_FALSE(valueOf("sessionId").empty());
        // Nothing was downloaded to draw it.
        EXPECT_EQ(requestsOf(peer, 701), 0);

        // A drawing of the row begun before the picture came is drawn again with it.
        PreviewTableModel *model = frame->previewModel();
        const FontPtr font = model->fontAtRow(0);
        const QImage shown = model->serverPicture(font);
        ASSERT_FALSE(shown.isNull());
        const int width = preview->viewport()->width();
        model->setServerPicture(font, QImage());
        model->renderedRow(0, width, 1.0);
        model->setServerPicture(font, shown);
        EXPECT_TRUE(waitUntil([&] { return pixelsOf(model->renderedRow(0, width, 1.0), kPictureColour) > 200; }));
    });
}

} // namespace

} // namespace serverpreview_test
