/*
 * Compares the digest, cipher and Base64 helpers with published test vectors, then checks them
 * working as a chain. Separate tests pin down MD5, RC4 and Base64; the round-trip test builds the
 * same chain by hand (MD5 of the key text, RC4, Base64) and expects the combined helpers to match
 * it. Refused input shows up as a null result, or as an RC4 object that is not valid. The tests
 * share no state and can run in any order.
 */
#include "additions/dataadditions.h"
#include "additions/rc4.h"

#include <gtest/gtest.h>

namespace digest_test {

TEST(Digest, Md5MatchesRfc1321Suite)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &[input, digest] : cases) {
        // These inputs are plain ASCII, so the byte and text overloads must agree here whatever
        // encoding the text one uses; the check after the loop settles that.
        EXPECT_EQ(lowercaseMD5(QByteArray(input)), QLatin1String(digest)) << input;
        EXPECT_EQ(lowercaseMD5(QString::fromLatin1(input)), QLatin1String(digest)) << input;
    }
    // Texts are digested as UTF-8.
    EXPECT_EQ(lowercaseMD5(QString::fromUtf8("\xC3\xA9")), lowercaseMD5(QByteArray("\xC3\xA9")));
}

TEST(Digest, Rc4MatchesRfc6229KeyStreams)
{
    struct Case { QByteArray key; QByteArray stream0; QByteArray stream16; };
    const Case cases[] = {
        {QByteArray::fromHex("0102030405"),
         QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8"),
         QByteArray::fromHex("6982944f18fc82d589c403a47a0d0919")},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"),
         QByteArray::fromHex("9ac7cc9a609d1ef7b2932899cde41b97"),
         QByteArray::fromHex("5248c4959014126a6e8a84f11d1a9e1c")},
    };
    for (const Case &c : cases) {
        RC4 whole(c.key);
        ASSERT_TRUE(whole.isValid());
        // RC4 XORs its input with the key stream, so 32 zero bytes return the stream itself.
        EXPECT_EQ(whole.process(QByteArray(32, '\0')), c.stream0 + c.stream16);
        // The key stream continues across calls.
        RC4 pieces(c.key);
        // The object carries the cipher state: the second call has to begin at byte 16, and a
        // restart would give stream0 twice.
        EXPECT_EQ(pieces.process(QByteArray(16, '\0')), c.stream0);
        EXPECT_EQ(pieces.process(QByteArray(16, '\0')), c.stream16);
    }
    EXPECT_EQ(RC4("Key").process("Plaintext"), QByteArray::fromHex("bbf316e8d940af0ad3"));
    EXPECT_FALSE(RC4(QByteArray()).isValid());
    // RC4 keys hold at most 256 bytes, so 257 is the first length too long.
    EXPECT_FALSE(RC4(QByteArray(257, 'k')).isValid());
}

TEST(Digest, Rc4WithMd5KeyRoundTripsAndRefusesEmptyInput)
{
    const QString path = QString::fromUtf8("/home/ann/Fonts/Caf\xC3\xA9 Sans.otf");
    const QString sealed = RC4AndBase64EncodedWithKey(path, QStringLiteral("secret key"));
    ASSERT_FALSE(sealed.isEmpty());
    // The key is the MD5 digest of the key text, not the text itself.
    RC4 byHand(QByteArray::fromHex(lowercaseMD5(QStringLiteral("secret key")).toLatin1()));
    EXPECT_EQ(sealed, base64Encode(byHand.process(path.toUtf8())));
    EXPECT_EQ(stringDecryptingRC4WithKey(base64Decode(sealed), QStringLiteral("secret key")),
              path);

    EXPECT_TRUE(RC4AndBase64EncodedWithKey(QString(""), QStringLiteral("k")).isNull());
    EXPECT_TRUE(stringDecryptingRC4WithKey(QByteArray("x"), QString("")).isNull());
    EXPECT_TRUE(stringDecryptingRC4WithKey(QByteArray(), QStringLiteral("k")).isNull());
    // Output that is not UTF-8 under the wrong key gives null, not mojibake.
    const QByteArray bad = RC4(QByteArray::fromHex(lowercaseMD5(QStringLiteral("k")).toLatin1()))
                               .process(QByteArray("\xFF\xFE\xC3", 3));
    // RC4 undoes itself under the same key, so decrypting brings back exactly these three bytes,
    // and 0xFF can never occur in UTF-8.
    EXPECT_TRUE(stringDecryptingRC4WithKey(bad, QStringLiteral("k")).isNull());
}

TEST(Digest, Base64FollowsRfc4648)
{
    // Lengths one to six cover each padding case twice: a remainder of one byte gives "==", two
    // give "=", none gives no padding.
    const std::pair<const char *, const char *> vectors[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(QByteArray(plain)), QLatin1String(encoded));
        EXPECT_EQ(base64Decode(QLatin1String(encoded)), QByteArray(plain));
    }
    // No line breaks in long output; whitespace between groups is skipped on input.
    EXPECT_FALSE(base64Encode(QByteArray(200, 'x')).contains(QLatin1Char('\n')));
    EXPECT_EQ(base64Decode(QStringLiteral("Zm9v\r\nYmFy ")), QByteArray("foobar"));

    EXPECT_TRUE(base64Encode(QByteArray()).isNull());
    EXPECT_TRUE(base64Decode(QString()).isNull());
    EXPECT_TRUE(base64Decode(QStringLiteral("   ")).isNull());
    EXPECT_TRUE(base64Decode(QStringLiteral("Zm9v!mFy")).isNull());
    // Five characters leave one over, whose 6 bits cannot fill a byte, so the whole text is
    // refused.
    EXPECT_TRUE(base64Decode(QStringLiteral("Zm9vY")).isNull());
}

} // namespace digest_test
