// Previews a font server renders of fonts that are not on this computer: the request names
// the font and the preview settings, the picture comes back as a length-prefixed PNG, and
// whatever else the server sends leaves no picture, only a reason.
#include "library/font.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserverpreviews.h"

#include "../peers/fontserver/fontserverpeer.h"
#include "../peers/fontserver/serverpicture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace previews_test {

namespace {
using Op = FontServerPeer::Op;

// Gives the text of the first element with that name. The pattern stops at any '<', so only an
// element holding plain text matches, and entities come back as written. "(none)" keeps a missing
// element apart from an empty one, which gives "". The key goes into the pattern unescaped and
// must be free of regex characters.
std::string valueOf(const std::string &xml, const std::string &key)
{
    std::smatch match;
    if (std::regex_search(xml, match, std::regex("<" + key + ">([^<]*)</" + key + ">")))
        return match[1];
    return "(none)";
}

// The five names all differ, so a request field filled from the wrong one shows up in the
// comparison. The text holds a line break, which the request has to keep.
VLPreviewFacts facts(bool previewOnly)
{
    VLPreviewFacts f;
    f.containerId = 801;
    f.style = "Bold";
    f.psName = "TypariumSans-Bold";
    f.fullName = "Typarium Sans Bold";
    f.familyName = "Typarium Sans";
    f.uniqueName = "Typarium Sans Bold 1.0";
    f.previewOnly = previewOnly;
    f.previewType = 2;
    f.text = "Hamburgefonts\nTyparium Sans Bold";
    f.tracking = true;
    f.trackingValue = 12;
    f.height = 48;
    return f;
}
} // namespace

TEST(ServerPreviews, TheRequestNamesTheFontAndThePictureArrives)
{
    // The peer's handler captures this by reference, so it is declared first and outlives the
    // peer.
    const std::string png = pngOf({120, 30}, Qt::darkBlue);
    FontServerPeer peer([&](const FontServerPeer::Request &) { return std::vector<Op>{Op::send(FontServerPeer::previewReply(png))}; });
    VLSocketController transport(nullptr);
    transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), false);

    for (const bool previewOnly : {false, true}) {
        SCOPED_TRACE(previewOnly ? "may only be previewed" : "may be downloaded");
        std::string error;
        const auto bytes = transport.previewImageForFont(facts(previewOnly), &error);
        ASSERT_TRUE(bytes) << error;
        EXPECT_EQ(*bytes, png);
        const QImage image = VLServerPreviews::decodePreview(*bytes);
        EXPECT_EQ(image.size(), QSize(120, 30));

        // One transport serves both passes, so on the second pass the peer also lists the first
        // request and back() picks the current one. The list is kept in a local because request
        // refers into it.
        const auto requests = peer.requests();
        const auto &request = requests.back();
        // The permission to download decides the message code; the fields are the same for both.
        // Note that faceName carries the family name, not the full name.
        EXPECT_EQ(request.code, previewOnly ? 5556 : 5555);
        EXPECT_EQ(valueOf(request.xml, "faceName"), "Typarium Sans");
        EXPECT_EQ(valueOf(request.xml, "familyName"), "Typarium Sans");
        EXPECT_EQ(valueOf(request.xml, "psName"), "TypariumSans-Bold");
        EXPECT_EQ(valueOf(request.xml, "previewType"), "2");
        EXPECT_EQ(valueOf(request.xml, "trackingvalue"), "12");
        EXPECT_EQ(valueOf(request.xml, "height"), "48");
        EXPECT_NE(request.xml.find("Hamburgefonts\nTyparium Sans Bold"), std::string::npos);
    }
}

TEST(ServerPreviews, RefusedOrMalformedAnswersLeaveNoPicture)
{
    const std::string png = pngOf({10, 10}, Qt::red);
    // The third argument of previewReply is the length announced in place of the real one.
    // 0xFFFFFFF0 is 4294967280 bytes for a tiny picture; "cut short" announces 500 bytes more than
    // are sent and then closes.
    const struct
    {
        const char *what;
        std::vector<Op> answer;
    } cases[] = {
        {"refused", {Op::send(FontServerPeer::frame(FontServerPeer::replyXml(0, {}, "DB-1", 40, "No preview"), true))}},
        {"longer than allowed", {Op::send(FontServerPeer::previewReply(png, "DB-1", 0xFFFFFFF0ll))}},
        {"cut short", {Op::send(FontServerPeer::previewReply(png, "DB-1", int64_t(png.size()) + 500)), Op::close()}},
        {"empty", {Op::send(FontServerPeer::previewReply({}))}},
        {"no answer", {Op::close()}},
    };
    // The handler reads this index by reference, so the loop below picks the peer's answer merely
    // by counting it up.
    size_t at = 0;
    FontServerPeer peer([&](const FontServerPeer::Request &) { return cases[at].answer; });
    VLSocketController transport(nullptr);
    // Short limits, set before connecting, spare the test the default waits when announced bytes
    // do not arrive.
    VLSocketConnection::Timing quick;
    quick.replyDeadline = 0.3;
    quick.extension = 0.2;
    quick.maxExtensions = 1;
    transport.setConnectionTiming(quick);
    transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), false);
    for (at = 0; at < std::size(cases); ++at) {
        SCOPED_TRACE(cases[at].what);
        // Fresh in each pass, so the reason from an earlier case cannot satisfy the check below.
        std::string error;
        EXPECT_FALSE(transport.previewImageForFont(facts(true), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ServerPreviews, OnlyRealPicturesOfSensibleSizeAreDecoded)
{
    // Half the file still begins as a PNG, but its end is missing.
    std::string damaged = pngOf({40, 40}, Qt::green);
    damaged.resize(damaged.size() / 2);
    // A tiny file claiming a vast picture: its header says 100000 x 100000.
    std::string vast = pngOf({1, 1}, Qt::black);
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20, after the 8-byte
    // signature and the chunk's length and type. 100000 is 0x000186A0, so each becomes 00 01 86
    // A0.
    for (int i = 0; i < 2; ++i)
        for (int shift = 24, at = 16 + 4 * i; shift >= 0; shift -= 8, ++at)
            vast[size_t(at)] = char((100000u >> shift) & 0xff);
    // The header's checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12,
    // and is stored right behind them at 29. Without a matching one a decoder could refuse the
    // file as corrupt before its size mattered.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(vast.data() + 12), 17);
    for (int shift = 24, at = 29; shift >= 0; shift -= 8, ++at)
        vast[size_t(at)] = char((crc >> shift) & 0xff);
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"not a PNG", "GIF89a not a png at all"},
        {"damaged", damaged},
        {"vast", vast},
        {"JPEG", [] {
             // An intact picture that QImage itself can write, so what has to get it refused is
             // its format and not damage.
             QImage image(8, 8, QImage::Format_RGB32);
             image.fill(Qt::white);
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "JPG");
             return bytes.toStdString();
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString reason;
        EXPECT_TRUE(VLServerPreviews::decodePreview(c.bytes, &reason).isNull());
        EXPECT_FALSE(reason.isEmpty());
    }
}

} // namespace previews_test
