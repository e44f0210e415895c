// The engine's faces by PostScript name: against a plain map kept beside it through many
// additions and removals (growth, runs of one name that wrap past the table's end, faces
// renamed after they were added), every name gives exactly its faces in the order added.
#include "activation/facenameindex.h"
#include "library/font.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <vector>

namespace facenameindex_test {

namespace {

FontPtr faceNamed(const QString &psName, int rowID)
{
    const QByteArray ps = psName.toUtf8();
    const QByteArray row = QByteArray::number(rowID);
    const char *values[21] = {"1", "f.otf", ps.constData(), nullptr, nullptr, nullptr, nullptr,
                              "0", "0", nullptr, "0", "0.8", "0.2", "0", nullptr, nullptr,
                              nullptr, nullptr, "0", "0", row.constData()};
    return Font::fontFromPlainArray(values, 21);
}

void expectSame(const FaceNameIndex &index, const std::map<QString, std::vector<Font *>> &expected)
{
    size_t total = 0;
    for (const auto &[name, faces] : expected) {
        const FontList found = index.faces(name);
        ASSERT_EQ(size_t(found.size()), faces.size()) << name.toStdString();
        for (size_t i = 0; i < faces.size(); ++i)
            ASSERT_EQ(found.at(qsizetype(i)).get(), faces[i]) << name.toStdString() << " #" << i;
        ASSERT_EQ(index.first(name).get(), faces.empty() ? nullptr : faces.front());
        total += faces.size();
    }
    EXPECT_EQ(index.size(), total);
    EXPECT_TRUE(index.faces(QStringLiteral("Nobody")).isEmpty());
    EXPECT_EQ(index.first(QStringLiteral("Nobody")), nullptr);
}

} // namespace

TEST(FaceNameIndex, MatchesAPlainMapThroughAdditionsAndRemovals)
{
    QRandomGenerator random(7);
    FaceNameIndex index;
    std::map<QString, std::vector<Font *>> expected;
    std::vector<FontPtr> alive;
    for (int step = 0; step < 20000; ++step) {
        // Few names, so that runs of one name are long and cross each other.
        if (alive.empty() || random.bounded(3) != 0) {
            const QString name = QStringLiteral("Face-%1").arg(random.bounded(400));
            alive.push_back(faceNamed(name, step + 1));
            index.insert(alive.back().get());
            expected[name].push_back(alive.back().get());
        } else {
            const size_t at = random.bounded(quint32(alive.size()));
            Font *face = alive[at].get();
            ASSERT_TRUE(index.remove(face));
            auto &faces = expected[face->psName()];
            faces.erase(std::find(faces.begin(), faces.end(), face));
            alive.erase(alive.begin() + qsizetype(at));
        }
        if (step % 2500 == 0)
            expectSame(index, expected);
    }
    expectSame(index, expected);
    // Reserving keeps every run in order.
    index.reserve(100000);
    expectSame(index, expected);
    // A face that is not in the index is not removed twice.
    const FontPtr stranger = faceNamed(QStringLiteral("Face-1"), 1);
    EXPECT_FALSE(index.remove(stranger.get()));
}

TEST(FaceNameIndex, ARenamedFaceIsStillRemoved)
{
    FaceNameIndex index;
    std::vector<FontPtr> faces;
    for (int i = 0; i < 50; ++i) {
        faces.push_back(faceNamed(QStringLiteral("Name-%1").arg(i), i + 1));
        index.insert(faces.back().get());
    }
    // The face takes another name while in the index (a refreshed server face).
    const char *values[21] = {"1", "f.otf", "Renamed", nullptr, nullptr, nullptr, nullptr,
                              "0", "0", nullptr, "0", "0.8", "0.2", "0", nullptr, nullptr,
                              nullptr, nullptr, "0", "0", "99"};
    const FontPtr renamed = Font::fontFromPlainArray(values, 21);
    Font *face = faces[10].get();
    Font::__updateInstanceVar(const_cast<QString &>(face->psName()), renamed->psName());
    EXPECT_TRUE(index.remove(face));
    EXPECT_EQ(index.size(), 49u);
    for (int i = 0; i < 50; ++i)
        if (i != 10) {
            EXPECT_EQ(index.first(QStringLiteral("Name-%1").arg(i)).get(), faces[size_t(i)].get());
        }
}

} // namespace facenameindex_test
