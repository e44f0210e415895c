// The user's collection store: what is written is read back by the next start, a damaged
// file is never written over, and setting it aside starts a new one.
#include "platform/fontcollections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fontcollections_test {

TEST(FontCollections, ChangesAreReadBackAndADamagedFileIsNeverWrittenOver)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("FontCollections.json"));
    {
        FontCollections store(path);
        EXPECT_EQ(store.state(), FontCollections::State::Empty);
        ASSERT_TRUE(store.addCollection(QStringLiteral("Headlines")));
        ASSERT_TRUE(store.addFaces(QStringLiteral("Headlines"), {{"A-Bold", "A", "Bold"}, {"B-Regular", "B", "Regular"},
                                                                  {"A-Bold", "A", "Bold"}}));
        ASSERT_TRUE(store.addCollection(QStringLiteral("Text")));
        ASSERT_TRUE(store.removeFaces(QStringLiteral("Headlines"), {{"B-Regular", {}, {}}}));
        // Renamed over another, that one gives way.
        ASSERT_TRUE(store.renameCollection(QStringLiteral("Text"), QStringLiteral("Body")));
        ASSERT_TRUE(store.renameCollection(QStringLiteral("Body"), QStringLiteral("Headlines")));
        EXPECT_EQ(store.names(), QStringList{QStringLiteral("Headlines")});
        ASSERT_TRUE(store.addCollection(QStringLiteral("Titles")));
        ASSERT_TRUE(store.addFaces(QStringLiteral("Titles"), {{"A-Bold", "A", "Bold"}}));
    }
    FontCollections again(path);
    EXPECT_EQ(again.state(), FontCollections::State::Read);
    EXPECT_EQ(again.names(), (QStringList{QStringLiteral("Headlines"), QStringLiteral("Titles")}));
    EXPECT_TRUE(again.faces(QStringLiteral("Headlines")).isEmpty());
    ASSERT_EQ(again.faces(QStringLiteral("Titles")).size(), 1);
    EXPECT_EQ(again.faces(QStringLiteral("Titles")).first().family, QStringLiteral("A"));

    // A file cut short by a crash or edited by hand is left as it is.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"collections\": [{\"name\": \"Headl");
    file.close();
    FontCollections damaged(path);
    EXPECT_EQ(damaged.state(), FontCollections::State::Damaged);
    EXPECT_TRUE(damaged.names().isEmpty());
    EXPECT_FALSE(damaged.addCollection(QStringLiteral("New")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"collections\": [{\"name\": \"Headl"));
    file.close();

    ASSERT_TRUE(damaged.setAside());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("FontCollections.disabled.json"))));
    EXPECT_TRUE(damaged.addCollection(QStringLiteral("New")));
    EXPECT_EQ(FontCollections(path).names(), QStringList{QStringLiteral("New")});
}

} // namespace fontcollections_test
