// Uploads to a font server against the loopback server: the licence record, what is sent for
// each answer of request 700, and that a refusal stops the run.
#include "fontfile/fontformatfilter.h"
#include "fontfile/purefontcontroller.h"
#include "library/fontimportreportinfo.h"
#include "library/fontcontainer.h"
#include "library/prompt.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserveruploader.h"
#include "server/shared/vlmapobject.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace upload_test {

namespace {

using Op = FontServerPeer::Op;

// Stands in for the dialogs of a run, so that nothing waits for a user. It keeps the text of each
// message, which lets a test check both what was said and how often.
class SilentPrompt : public Prompt
{
public:
    // Returns 0 whatever buttons are offered, and drops the title, the buttons and the style. Only
    // the message reaches asked.
    int alert(const QString &, const QString &message, const QStringList &, Style) override
    {
        asked.append(message);
        return 0;
    }
    QStringList asked;
};

TEST(ServerUploadLicense, CountsAndTextsAsServersExpectThem)
{
    // Empty text, zero, a negative number and a word are all refused, so a count has to be a
    // number of at least 1.
    for (const char *bad : {"", "0", "-2", "many"})
        EXPECT_TRUE(VLServerUploader::licenseCountError(QString::fromLatin1(bad))) << bad;
    // Spaces around the number do not count against it.
    EXPECT_FALSE(VLServerUploader::licenseCountError(QStringLiteral(" 4 ")));

    VLUploadLicense license;
    license.count = 4;
    license.name = QStringLiteral("Studio's licence");
    license.comment = QStringLiteral("it's ours");
    // Old servers take the texts into their SQL as they come: quotes doubled.
    const auto old = VLServerUploader::licenseRecord(license, 8362);
    // 8362 and 8363 are neighbours on purpose: they pin the exact value at which the doubling of
    // quotes ends.
    EXPECT_EQ(old->stringForKey("licenseName"), "Studio''s licence");
    EXPECT_EQ(old->stringForKey("licenseComment"), "it''s ours");
    EXPECT_EQ(old->stringForKey("numOfLicenses"), "4");
    const auto current = VLServerUploader::licenseRecord(license, 8363);
    EXPECT_EQ(current->stringForKey("licenseName"), "Studio's licence");
    EXPECT_FALSE(current->containsValueForKey("licenseCustom1")) << "custom fields need the server's options";

    // With the extended licence information only the fields the server shows go, as typed.
    license.extended = true;
    // The array counts from 0 and the keys from 1, so custom[2] comes out as licenseCustom3 and
    // custom[4] would be licenseCustom5.
    license.custom[2] = QStringLiteral("PO 'A'");
    license.custom[4] = QStringLiteral("hidden");
    license.shownFields = {1001, 3};
    // 8000 lies below 8363, yet the quotes stay single: an extended record is not doubled even for
    // a value that doubles them in the plain record.
    const auto extended = VLServerUploader::licenseRecord(license, 8000);
    EXPECT_EQ(extended->stringForKey("numOfLicenses"), "4");
    EXPECT_EQ(extended->stringForKey("licenseName"), "Studio's licence");
    EXPECT_EQ(extended->stringForKey("licenseCustom3"), "PO 'A'");
    // The comment and custom[4] were filled in above and are left out because shownFields does not
    // list them. The other two keys were never given a value.
    for (const char *absent : {"licenseComment", "licenseFileUrl", "licenseCustom5", "licenseCustom1"})
        EXPECT_FALSE(extended->containsValueForKey(absent)) << absent;
}

// Holds two containers made from fixture fonts. The tests rely on their order: containers[0] is
// the Bold .otf and is offered first.
class ServerUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current prompt is global and points into this fixture, so TearDown has to clear it
        // before the fixture goes away.
        Prompt::setCurrent(&prompt);
        for (const char *name : {"TypariumSans-Bold.otf", "TypariumTest-Regular.ttf"}) {
            std::unique_ptr<PureContainer> pure
                = PureFontController::sharedController().pureContainerForPath(TestPaths::fixture(name));
            ASSERT_TRUE(pure);
            // Provisional ids, as a run gives the containers it makes.
            FontContainerPtr container = FontContainer::containerWithPureContainer(
                *pure, quint64(containers.size() + 1), QStringLiteral("DB-1"));
            ASSERT_TRUE(container);
            // Appending comes after the id was taken from the list's size, which gives the ids 1
            // and 2.
            containers.append(container);
        }
    }
    void TearDown() override { Prompt::setCurrent(nullptr); }

    // Builds one framed answer. Status 1 means success and carries error code 0; any other status
    // carries 90 along with the error text. The identifier DB-1 is the one the connection checks
    // expect back.
    static std::string reply(int status, const std::string &body, const std::string &error = {})
    {
        return FontServerPeer::frame(FontServerPeer::replyXml(status, body, "DB-1", status == 1 ? 0 : 90, error), false);
    }
    static int count(const FontServerPeer &peer, int code)
    {
        int n = 0;
        for (const auto &request : peer.requests())
            n += request.code == code;
        return n;
    }
    // Connects to the peer and uploads both containers with a licence count of 2. The peer has to
    // be listening already, because its port is read here.
    VLServerUploader::Outcome run(FontServerPeer &peer)
    {
        VLSocketController transport(nullptr);
        // EXPECT rather than ASSERT, since an ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_EQ(transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), true),
                  QStringLiteral("DB-1"));
        VLUploadLicense license;
        license.count = 2;
        VLServerUploader uploader(transport, VLServerUploader::licenseRecord(license, 9000));
        std::atomic<bool> cancel{false};
        return uploader.uploadContainers(containers, {}, cancel);
    }

    SilentPrompt prompt;
    FontContainerList containers;
};

TEST_F(ServerUpload, TheServersAnswerDecidesWhatFollows)
{
    // Declared before the peer, whose handler holds a reference to it, so it is destroyed after
    // the peer.
    int offer = 0;
    FontServerPeer peer([&](const FontServerPeer::Request &request) {
        if (request.code == 3)
            return std::vector<Op>{Op::send(reply(1, {}))};
        if (request.code != 700)
            return std::vector<Op>{Op::send(reply(1, {}))};
        // The first is known already (nothing wanted); the second asks for a file that was
        // never offered, which is not sent.
        ++offer;
        // A container id without a list of files says that the server wants nothing, which counts
        // the font as already there.
        if (offer == 1)
            return std::vector<Op>{Op::send(reply(1, "<container><containerId>501</containerId></container>"))};
        return std::vector<Op>{Op::send(reply(1, "<container><containerId>502</containerId><files><file><path>"
                                                 "/etc/passwd</path><fileName>passwd</fileName></file></files>"
                                                 "</container>"))};
    });
    const VLServerUploader::Outcome outcome = run(peer);
    // An answer naming a file that was not offered does not end the run. That font is neither
    // uploaded nor already there, so the two counts add up to 1 for two containers.
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.alreadyThere, 1);
    EXPECT_EQ(outcome.uploaded, 0);
    // The provisional id of the first container leads to the id the server gave it.
    EXPECT_EQ(outcome.localToServer.value(containers[0]->containerID()), 501);
    EXPECT_EQ(count(peer, 700), 2);
    EXPECT_EQ(count(peer, 710), 0);
    EXPECT_EQ(count(peer, 712), 0);
    EXPECT_TRUE(peer.uploads().empty());
    // Each offer carries the licence and the file's record.
    const std::string first = peer.requests()[1].xml;
    // Entry 0 of the requests belongs to connecting, so entry 1 is the first offer. The 2 is the
    // licence count set in run().
    EXPECT_EQ(FontServerAccounts::valueOf(first, "numOfLicenses"), "2");
    EXPECT_EQ(FontServerAccounts::valueOf(first, "fileName"), "TypariumSans-Bold.otf");
}

TEST_F(ServerUpload, ARefusalStopsTheWholeRunAndSaysWhy)
{
    FontServerPeer peer([&](const FontServerPeer::Request &request) {
        // Only the offer is refused. Connecting still succeeds, so the error can only come from
        // request 700.
        if (request.code == 700)
            return std::vector<Op>{Op::send(reply(0, {}, "The server is full."))};
        return std::vector<Op>{Op::send(reply(1, {}))};
    });
    const VLServerUploader::Outcome outcome = run(peer);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.error, QStringLiteral("The server is full."));
    // Tells the caller that the message was already put before the user; the single entry in
    // prompt.asked below confirms that it was shown once.
    EXPECT_TRUE(outcome.errorShown);
    EXPECT_TRUE(outcome.localToServer.isEmpty());
    EXPECT_EQ(count(peer, 700), 1) << "the second font is not offered";
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], QStringLiteral("The server is full."));
}

// Files from the file system: the progress counts the files found; a format the filter
// excludes and a web font count as filtered out, a file that cannot be read counts nowhere,
// and a font the server has already is reported so.
TEST_F(ServerUpload, FilesAreReadOneByOneAndCountedInTheReport)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // One font lies a level down, so the run has to search subfolders to find it.
    QDir(folder.path()).mkpath(QStringLiteral("deeper"));
    const auto put = [&](const char *name, const QString &as) {
        EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), folder.filePath(as))) << name;
    };
    put("TypariumSans-Bold.otf", QStringLiteral("deeper/TypariumSans-Bold.otf"));
    put("TypariumTest-Regular.ttf", QStringLiteral("TypariumTest-Regular.ttf"));
    put("TypariumWeb-Regular.woff", QStringLiteral("TypariumWeb-Regular.woff"));
    {
        // The inner scope closes the file, so its bytes are on disk before the upload reads the
        // folder.
        QFile broken(folder.filePath(QStringLiteral("Broken.ttf")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a font at all, only its name");
    }
    const int trueType = int(PureFontController::sharedController()
                                 .pureContainerForPath(TestPaths::fixture("TypariumTest-Regular.ttf"))
                                 ->format());
    // If both fonts had the same format, the filter would exclude both and nothing would be
    // offered.
    ASSERT_NE(trueType, containers[0]->formatType());
    FontFormatFilter filter;
    // Passing true excludes the format, which is why the Regular .ttf is not offered.
    filter.setFormat(trueType, true);

    FontServerPeer peer([&](const FontServerPeer::Request &request) {
        if (request.code == 700)
            return std::vector<Op>{Op::send(reply(1, "<container><containerId>77</containerId></container>"))};
        return std::vector<Op>{Op::send(reply(1, {}))};
    });
    VLSocketController transport(nullptr);
    ASSERT_EQ(transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), true), QStringLiteral("DB-1"));
    VLServerUploader uploader(transport, VLServerUploader::licenseRecord({}, 9000));
    std::atomic<bool> cancel{false};
    FontImportReportInfo report;
    report.setIsServerUpload(true);
    QList<std::pair<qint64, qint64>> progress;
    const VLServerUploader::Outcome outcome = uploader.uploadPaths(
        {folder.path()}, &filter, QStringLiteral("DB-1"),
        [&](qint64 done, qint64 total) { progress.append({done, total}); }, cancel, &report);
    EXPECT_FALSE(outcome.stopped);
    // Of the four files only the Bold .otf gets as far as an offer: the .ttf and the .woff are
    // filtered out and Broken.ttf cannot be read.
    EXPECT_EQ(count(peer, 700), 1);
    EXPECT_EQ(FontServerAccounts::valueOf(peer.requests().back().xml, "fileName"), "TypariumSans-Bold.otf");
    EXPECT_EQ(outcome.alreadyThere, 1);
    EXPECT_EQ(outcome.localToServer.values(), QList<qint64>{77});
    // The total of 4 includes the files that are never offered, but progress is not called once
    // per file: two calls cover all four.
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress.front(), (std::pair<qint64, qint64>{0, 4}));
    EXPECT_EQ(progress.back().second, 4);
    const QString text = report.plainTextReport();
    // The .ttf and the .woff make 2, the known font makes 1 and none is new. That is 3 of 4 files,
    // as Broken.ttf appears in no count.
    EXPECT_TRUE(text.contains(QStringLiteral("2 files were filtered out."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 font was already imported."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0 fonts were imported regularly."))) << text.toStdString();
}

} // namespace

} // namespace upload_test
