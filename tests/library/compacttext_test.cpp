// The shared store of long container texts: every text reads back exactly as it was given
// (Latin-1, beyond Latin-1, unpaired surrogates, very long ones), null stays null, column
// bytes read as the plain row reading does, and equal texts share one handle.
#include "library/compactpath.h"
#include "library/compacttext.h"
#include "library/rowvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace compacttext_test {

TEST(CompactText, TextsReadBackExactly)
{
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    const std::vector<QString> texts{
        QString(),
        QStringLiteral(""),
        QStringLiteral("Copyright (c) 2024 Foundry"),
        QString::fromUtf8("\xc2\xa9 Caf\xc3\xa9"),                 // Latin-1 only
        QString::fromUtf8("\xe6\x98\x8e\xe6\x9c\x9d \xf0\x9f\x98\x80"), // beyond it
        lone,
        QString(300000, QLatin1Char('L')),                         // a block of its own
        QString(200000, QChar(0x4E00)),
    };
    for (const QString &text : texts) {
        const CompactText compact(text);
        const QString back = compact;
        EXPECT_EQ(back, text) << text.left(20).toStdString();
        EXPECT_EQ(back.isNull(), text.isNull()) << text.left(20).toStdString();
        EXPECT_EQ(compact.isEmpty(), text.isEmpty() && !text.isNull());
    }
    // An empty text is never null, so that it is written back as ''.
    EXPECT_FALSE(CompactText().toString().isNull());
}

TEST(CompactText, ColumnBytesReadAsTheRowReadingDoes)
{
    for (const char *value : {static_cast<const char *>(nullptr), "", "\xff\xfe", "abc\xc3",
                              "\xc0\x80", "Licence", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80"}) {
        const QString text = CompactText::fromUtf8(value);
        EXPECT_EQ(text, RowValues::text(value)) << (value ? value : "null");
        EXPECT_FALSE(text.isNull());
    }
}

TEST(CompactText, EqualTextsShareAHandleAndChangesAreSeen)
{
    const std::string bytes = "This font software is licensed to customer 7";
    const CompactText fromRow = CompactText::fromUtf8(bytes.c_str());
    const CompactText fromText(QString::fromStdString(bytes));
    EXPECT_TRUE(fromRow == fromText);
    EXPECT_FALSE(fromRow == CompactText(QString::fromStdString(bytes + " ")));
    // Latin-1 and UTF-16 storage of texts that differ only beyond ASCII stay apart.
    EXPECT_FALSE(CompactText(QString::fromUtf8("\xc3\xa9")) == CompactText(QString(QChar(0x0115))));

    CompactText field;
    EXPECT_FALSE(field.replace(QStringLiteral("")));
    EXPECT_TRUE(field.replace(QStringLiteral("MIT")));
    EXPECT_FALSE(field.replace(QStringLiteral("MIT")));
    CompactText null(QString{});
    EXPECT_TRUE(null.replace(QString{})); // a null field always takes the value
}

TEST(CompactText, ManyTextsFromSeveralThreadsStayFound)
{
    constexpr int perThread = 20000;
    std::vector<std::vector<CompactText>> made(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &made] {
            for (int i = 0; i < perThread; ++i)
                made[size_t(t)].push_back(
                    CompactText(QStringLiteral("Licence %1 of customer %2").arg(i % 5000).arg(t % 2)));
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < perThread; ++i) {
            const QString expected = QStringLiteral("Licence %1 of customer %2").arg(i % 5000).arg(t % 2);
            ASSERT_EQ(made[size_t(t)][size_t(i)].toString(), expected);
            // Threads that made the same texts hold the same handles.
            ASSERT_TRUE(made[size_t(t)][size_t(i)] == made[size_t(t % 2)][size_t(i)]);
        }
}

// Paths kept as a folder and a file name read back exactly, whatever their shape, and a
// lookup of a path never kept adds nothing and finds nothing.
TEST(CompactPath, PathsReadBackExactlyAndLookupsAddNothing)
{
    const QString lone = QString(QChar(0xDC00)) + QStringLiteral("/x");
    const std::vector<QString> paths{
        QString(),
        QStringLiteral(""),
        QStringLiteral("/"),
        QStringLiteral("//"),
        QStringLiteral("plain.otf"),
        QStringLiteral("/root.otf"),
        QStringLiteral("/a/folder/"),
        QStringLiteral("/home/u/Fonts/Sans.ttf"),
        QString::fromUtf8("/home/\xc3\xbc/Schriften/Gr\xc3\xbc\xc3\x9f" "e.otf"),   // Latin-1 only
        QString::fromUtf8("/x/\xe6\x98\x8e\xe6\x9c\x9d/\xe6\x98\x8e\xe6\x9c\x9d.ttc"), // beyond it
        QString::fromUtf8("/x/ascii/\xe6\x98\x8e.otf"),
        lone,
        QStringLiteral("/") + QString(300000, QLatin1Char('d')) + QStringLiteral("/f.otf"),
    };
    for (const QString &path : paths) {
        const CompactPath compact(path);
        const QString back = compact.toString();
        EXPECT_EQ(back, path) << path.left(40).toStdString();
        EXPECT_EQ(back.isNull(), path.isNull()) << path.left(40).toStdString();
        CompactPath found;
        ASSERT_TRUE(CompactPath::findExisting(path, found)) << path.left(40).toStdString();
        EXPECT_TRUE(found == compact);
        EXPECT_EQ(qHash(found), qHash(compact));
    }
    // The default is the empty path, as a container starts with.
    EXPECT_EQ(CompactPath().toString(), QStringLiteral(""));
    EXPECT_FALSE(CompactPath().toString().isNull());
    // Paths that differ only in where the last "/" lies stay apart.
    EXPECT_FALSE(CompactPath(QStringLiteral("/a/b")) == CompactPath(QStringLiteral("/a/b/")));
    EXPECT_FALSE(CompactPath(QStringLiteral("ab")) == CompactPath(QStringLiteral("/ab")));
    EXPECT_FALSE(CompactPath(QString()) == CompactPath(QStringLiteral("")));

    // A lookup of a path never kept, in a kept folder or not, finds nothing and keeps nothing.
    CompactPath found;
    const QString unknownName = QStringLiteral("/home/u/Fonts/never-kept-9f2c.otf");
    const QString unknownFolder = QStringLiteral("/never-kept-folder-9f2c/Sans.ttf");
    EXPECT_FALSE(CompactPath::findExisting(unknownName, found));
    EXPECT_FALSE(CompactPath::findExisting(unknownFolder, found));
    EXPECT_FALSE(CompactPath::findExisting(QStringLiteral("/never-kept-folder-9f2c"), found));
    EXPECT_FALSE(CompactPath::findExisting(unknownName, found));
}

TEST(CompactPath, ColumnBytesReadAsTheRowReadingDoes)
{
    for (const char *value : {static_cast<const char *>(nullptr), "", "/", "x.otf", "/a/b/",
                              "/a/\xff\xfe/b.otf", "/a/b\xc3", "/caf\xc3\xa9/\xe6\x98\x8e.otf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        const CompactPath path = CompactPath::fromUtf8(value);
        EXPECT_EQ(path.toString(), RowValues::text(value)) << (value ? value : "null");
        EXPECT_FALSE(path.toString().isNull());
        EXPECT_TRUE(path == CompactPath(RowValues::text(value))) << (value ? value : "null");
    }
}

} // namespace compacttext_test
