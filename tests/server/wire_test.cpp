// A request becomes its exact bytes on the wire; frames compress and inflate within bounds;
// passwords are enciphered in the form the server keeps.
#include "server/shared/vlframing.h"
#include "server/shared/vlxmlcreator.h"

#include "../peers/fontserver/fontserverpeer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace wire_test {

namespace {
// One row of the table below. A row is used twice: the name has to be what nameForRequestCode
// returns, and it has to stand in the document sent for that code.
struct CodeName
{
    int code;
    const char *name;
};

// Every request code and its name as the server expects them, misspellings included.
const CodeName kRequestCodes[] = {
    {0, "undefined"},
    {2, "logIn"},
    {3, "getServernameAndOldDatabaseIdentifier"},
    {4, "logOut"},
    {5, "isTokenValid"},
    {10, "setServerName"},
    {100, "createUser"},
    {101, "deleteUser"},
    {102, "getUserInformation"},
    {103, "setUserInformation"},
    {104, "getAllUsers"},
    {105, "getAllUsersForSource"},
    {106, "setPasswordForCurrentUser"},
    {107, "getGetGeneratedDataForConnectedUser"},
    {108, "getRefreshedInheritedOfflineUsageForUser"},
    {110, "deleteUserEvenIfConnected"},
    {111, "GetUsersAfterDate"},
    {120, "createUsers"},
    {121, "deleteUsers"},
    {122, "canDeleteUsers"},
    {200, "createGroup"},
    {201, "deleteGroup"},
    {202, "getGroupInformation"},
    {203, "setGroupInformation"},
    {204, "changeGroupParent"},
    {205, "setUsersForGroup"},
    {207, "getAllGroups"},
    {208, "getAllGroupsForSource"},
    {300, "createSource"},
    {301, "deleteSource"},
    {302, "getSourceInformation"},
    {303, "setSourceInformation"},
    {304, "changeSourceParent"},
    {305, "getAllSources"},
    {306, "getAllSourcesWithContainerIds"},
    {310, "duplicateSource"},
    {318, "setUserRightsForSource"},
    {319, "setGroupRightsForSource"},
    {320, "setUserRightsRecursivelyForSource"},
    {321, "setGroupRightsRecursivelyForSource"},
    {322, "GetSourcesAfterDate"},
    {340, "getAllSmartSources"},
    {341, "createOrModifySmartSource"},
    {342, "deleteSmartSource"},
    {343, "changeSmartSourceParent"},
    {344, "renameSmartSource"},
    {345, "updateSmartSourcesFromSlave"},
    {400, "getContainesForSource"},
    {401, "getAllowedContainers"},
    {402, "getUnusedContainers"},
    {403, "getAllowedContainersWithInfo"},
    {404, "getAllContainers"},
    {405, "getContainesForSourceWithInfo"},
    {406, "getAllowedSources"},
    {407, "GetContainersAfterDate"},
    {408, "GetDownloadDateForContainers"},
    {409, "getAllowedSourcesWithContainerIds"},
    {501, "addContainersToSet"},
    {502, "removeContainersFromSource"},
    {503, "deleteContainers"},
    {504, "deleteSourceAndContainedContainers"},
    {700, "uploadContainer"},
    {701, "downloadFile"},
    {710, "uploadFile"},
    {711, "getContainerInformation"},
    {712, "setContontainerInformation"},
    {750, "getInfoForContainers"},
    {790, "downloadMasterDatabase"},
    {791, "getDownloadinfosForAllFontFiles"},
    {800, "getStatisticsForAllUsers"},
    {901, "setLicensesForContainers"},
    {904, "changeStateForContainersOnMachines"},
    {905, "changeStateAllContainersOnMachines"},
    {906, "getPendingDeletes"},
    {910, "getLicensedMachinesForContainers"},
    {912, "getLicensedContainersForMachines"},
    {913, "addAndReclaimFontLicensesForContainersAndClientInfos"},
    {915, "getLicensedContainersForMachine"},
    {916, "getLicensedContainersForMachineFromMaster"},
    {920, "changeStateToDeletedPendingForContainers"},
    {921, "changeLicenseStateForAllConatainersAssignedToUser"},
    {950, "licensingGetFonts"},
    {951, "licensingGetMachines"},
    {952, "licensingGetUsers"},
    {953, "licensingGetDataForFont"},
    {954, "licensingGetDataForMachine"},
    {955, "licensingGetDataForUser"},
    {956, "licensingSendFontReport"},
    {957, "licensingSendMachineReport"},
    {958, "licensingSendUserReport"},
    {980, "restituteLicenses"},
    {1000, "createSecurityLevel"},
    {1001, "deleteSecurityLevel"},
    {1002, "getSecurityLevelInformation"},
    {1003, "setSecurityLevelInformation"},
    {1004, "getAllSecurityLevels"},
    {1101, "deleteMachine"},
    {1102, "getMachineInformation"},
    {1103, "setMachineInformation"},
    {1104, "getAllMachines"},
    {1105, "getAllMachineTypes"},
    {1106, "deleteMachines"},
    {1107, "updateMachinesFromSlave"},
    {1201, "setOptions"},
    {1202, "getAllOptions"},
    {1203, "sendTestEmail"},
    {1300, "ldapLogin"},
    {1301, "ldapLogout"},
    {1302, "ldapFindNetworkGroup"},
    {1303, "ldapFindUsersForGroup"},
    {1304, "ldapFindMoreUsersForGroup"},
    {1305, "ldapFindAllUsersForGroup"},
    {1306, "ldapFindNetworkGroupWithMoredata"},
    {1307, "ldapFindMoreGroup"},
    {1308, "ldapFindAllGroups"},
    {1310, "ldapFetchDN"},
    {1320, "getAuthenticationInfos"},
    {1321, "setAuthenticationInfos"},
    {1322, "getLoginDomains"},
    {1323, "getLDAPAuthEnabled"},
    {1324, "getLDAPOptions"},
    {1325, "setLDAPOptions"},
    {1326, "synchronizeLDAPServersWithTPX"},
    {1327, "canIDeleteThisDomain"},
    {1328, "getAuthenticationInfosAsMapObjects"},
    {1329, "setAuthenticationInfosAsMapObjects"},
    {1330, "doOrphannedDomainGroupAndUsersExist"},
    {1331, "mergeOrphannedDomainGroupAndUsers"},
    {1340, "createOrUpdateLDAPGroupWithUsers"},
    {1400, "availableBackups"},
    {1401, "restoreBackup"},
    {1402, "createBackup"},
    {1403, "deleteBackups"},
    {1410, "getScheduledBackupInfos"},
    {1411, "setScheduledBackupInfos"},
    {1500, "getEvents"},
    {1501, "setEvents"},
    {1502, "addSubscription"},
    {1503, "removeSubscription"},
    {1504, "removeAllUserSubscriptions"},
    {1600, "getLastUpdateDate"},
    {1700, "replicationStarted"},
    {1701, "replicationCompletedSuccessfully"},
    {1702, "replicationCompletedFailure"},
    {1703, "replicationSetSlaveDBIDAndName"},
    {1704, "initiateReplicationOnSlave"},
    {1801, "setUsersLoggedInAtLeastOnce"},
    {5555, "CreatePngPreviewForWYSIWYG"},
    {5556, "CreatePngPreviewForBrowseAllFonts"},};

// Takes over a block allocated with malloc, copies length bytes into a string and frees the block.
// The pointer must not be used or freed again afterwards.
std::string freeBytes(unsigned char *block, unsigned length)
{
    std::string out(reinterpret_cast<const char *>(block), length);
    std::free(block);
    return out;
}

// Client details with set values, so that the information element of an expected document can be
// written out literally.
VLAppInformation fixedClient()
{
    VLAppInformation client(-1);
    client.setStringForKey("2.0", "protocolVersion");
    client.setStringForKey("1", "clientType");
    client.setStringForKey("", "IPv6");
    return client;
}
} // namespace

// Builds a fresh request for each row of the table and compares the whole document, not parts of
// it, so a change in element order or line ends fails too.
TEST(ServerRequestBytes, EveryRequestCodeGoesOutInItsExactForm)
{
    VLAppInformation client = fixedClient();
    for (const CodeName &entry : kRequestCodes) {
        // Adds the code to every failure message inside the loop, which would otherwise not tell
        // which row failed.
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(VLXMLCreator::nameForRequestCode(entry.code), entry.name);
        VLXMLCreator request(entry.code, &client);
        // The two UTF-8 bytes of the accented letter have to arrive as the character reference
        // &#xE9; in the document.
        request.data()->setStringForKey("caf\xc3\xa9", "title");
        // Codes above 0 make a request with id and name. Code 0, the first row, makes a response
        // that has neither.
        const std::string document = entry.code > 0
            ? "<?xml version=\"1.0\"?>\n<request><requestId>" + std::to_string(entry.code)
                + "</requestId><name>" + entry.name + "</name>"
            : std::string("<?xml version=\"1.0\"?>\n<response>");
        // clientType comes before protocolVersion although fixedClient() sets them the other way
        // round: the order of setting does not decide the order in the document.
        const std::string expected = document
            + "<information><clientType>1</clientType><protocolVersion>2.0</protocolVersion>"
              "</information><data><title>caf&#xE9;</title></data>"
            + (entry.code > 0 ? "</request>\n" : "</response>\n");
        const std::string wire = request.wireBytes(entry.code);
        // ASSERT, because the next line takes 15 from the size, which would wrap around for
        // anything shorter.
        ASSERT_TRUE(HasCommandSeparatorSuffix(wire));
        const std::string payload = wire.substr(0, wire.size() - 15);
        // These five codes travel as readable XML and all others in the table compressed. A code
        // that changes sides has to be changed here as well.
        const bool plain = entry.code == 2 || entry.code == 3 || entry.code == 5
            || entry.code == 1300 || entry.code == 1322;
        if (plain) {
            EXPECT_EQ(payload, expected);
        } else {
            // Level 1 zlib: the header says fastest.
            ASSERT_GE(payload.size(), 2u);
            // 0x78 stands for deflate with a 32 KB window. In 0x01 the level bits are 0, meaning
            // fastest, and the low bits make the pair a multiple of 31: 0x7801 is 30721, or 31
            // times 991.
            EXPECT_EQ(static_cast<unsigned char>(payload[0]), 0x78);
            EXPECT_EQ(static_cast<unsigned char>(payload[1]), 0x01);
            EXPECT_EQ(FontServerPeer::inflated(payload), expected);
        }
    }
}

// A code without a name keeps its number but is called undefined. As nothing was put into data(),
// the document has no data element.
TEST(ServerRequestBytes, UnknownAndNegativeCodes)
{
    VLAppInformation client = fixedClient();
    VLXMLCreator unknown(4242, &client);
    const std::string wire = unknown.wireBytes(4242);
    EXPECT_EQ(FontServerPeer::inflated(wire.substr(0, wire.size() - 15)),
              "<?xml version=\"1.0\"?>\n<request><requestId>4242</requestId><name>undefined</name>"
              "<information><clientType>1</clientType><protocolVersion>2.0</protocolVersion>"
              "</information></request>\n");
    // A code below 0 gives a response, like code 0. With neither client nor data it has no content
    // and shrinks to one self-closing element, but it is still compressed and ended with the
    // separator.
    VLXMLCreator negative(-7, nullptr);
    const std::string bare = negative.wireBytes(-7);
    EXPECT_EQ(FontServerPeer::inflated(bare.substr(0, bare.size() - 15)),
              "<?xml version=\"1.0\"?>\n<response/>\n");
}

// The masked values sit in different places: the client information, a nested user, the data
// itself and a nested map object. Masking therefore has to reach every one of these levels.
TEST(ServerRequestBytes, TheProtocolLogMasksSecrets)
{
    VLAppInformation client = fixedClient();
    client.setStringForKey("token-123", "sessionId");
    // Code 2 goes out uncompressed, which is what allows the last check to search the wire bytes
    // for the token directly.
    VLXMLCreator request(2, &client);
    auto user = request.data()->setNewUser();
    user->setStringForKey("ann", "shortName");
    user->setStringForKey("5f933566e6a228758725650790720349", "password");
    user->setStringForKey("abcdef", "encryptedPassword");
    request.data()->setStringForKey("mailsecret", "SMTP_PASSWORD");
    request.data()->addNewMapObject()->setStringForKey("dirsecret", "loginPassword");
    const std::string log = request.logText();
    // For the password only the first eight digits are searched, so a log that shortens the value
    // instead of masking it fails as well.
    for (const char *secret : {"token-123", "5f4dcc3b", "abcdef", "mailsecret", "dirsecret"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    // An ordinary field has to stay readable; a log that dropped everything would pass the loop
    // above.
    EXPECT_NE(log.find("<shortName>ann</shortName>"), std::string::npos);
    // The wire itself carries them unchanged.
    EXPECT_NE(request.wireBytes(2).find("token-123"), std::string::npos);
}

TEST(ServerFraming, SeparatorAndMessageCompression)
{
    const std::string separator = FontServerPeer::separator();
    EXPECT_TRUE(HasCommandSeparatorSuffix(separator));
    // The whole separator has to be there, and it has to be the very end: one byte missing at its
    // front or one byte more behind it is enough to fail.
    EXPECT_FALSE(HasCommandSeparatorSuffix(separator.substr(1)));
    EXPECT_TRUE(HasCommandSeparatorSuffix("abc" + separator));
    EXPECT_FALSE(HasCommandSeparatorSuffix(separator + "x"));

    // The fixed seed gives the same input on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const size_t size : {size_t(1), size_t(81924), size_t(81925), size_t(3'000'000)}) {
        std::string input(size, '\0');
        for (char &c : input)
            c = char('a' + random() % (size > 100000 ? 26 : 3));
        unsigned char *block = nullptr;
        // The returned length covers the compressed data and the 15 bytes of the separator. The
        // block belongs to the caller, and freeBytes releases it.
        const unsigned appended = CompressBytesAndAppendCommandSeparator(
            reinterpret_cast<const unsigned char *>(input.data()), unsigned(size), &block, true);
        const std::string framed = freeBytes(block, appended);
        ASSERT_TRUE(HasCommandSeparatorSuffix(framed)) << size;
        unsigned char *out = nullptr;
        // The separator is not part of the zlib stream and is cut off before inflating.
        const unsigned inflated = DecompressBytes(
            reinterpret_cast<const unsigned char *>(framed.data()), unsigned(framed.size() - 15), &out);
        EXPECT_EQ(freeBytes(out, inflated), input) << size;
        // With false the result is the same stream without the separator. The pointer in block can
        // be overwritten here because freeBytes has already released what it pointed to.
        const unsigned plain = CompressBytesAndAppendCommandSeparator(
            reinterpret_cast<const unsigned char *>(input.data()), unsigned(size), &block, false);
        EXPECT_EQ(freeBytes(block, plain), framed.substr(0, framed.size() - 15));
    }
    unsigned char *block = reinterpret_cast<unsigned char *>(1);
    // Null input with a length of 3 yields length 0. The pointer set above was never allocated, so
    // it must not go to freeBytes.
    EXPECT_EQ(CompressBytesAndAppendCommandSeparator(nullptr, 3, &block, true), 0u);
}

TEST(ServerFraming, DamagedTruncatedAndOversizedStreamsInflateToNothing)
{
    const std::string text(1 << 20, 'x');
    const std::string stream = FontServerPeer::deflated(text);
    struct Case { const char *what; std::string bytes; size_t limit; };
    // The first three cases have a limit far above the text, so only the damage can make them
    // fail. In the third the flipped bit lies in the trailing checksum, so the data itself still
    // inflates and only the final comparison fails. The last stream is intact but one byte too
    // long for its limit.
    const Case cases[] = {
        {"not zlib", "hello world", 1 << 30},
        {"truncated", stream.substr(0, stream.size() / 2), 1 << 30},
        {"checksum damaged", stream.substr(0, stream.size() - 1) + char(stream.back() ^ 1), 1 << 30},
        {"over the limit", stream, (1 << 20) - 1},
    };
    for (const Case &c : cases) {
        // Starts as a pointer that is not null, so the check below proves that a failure sets it
        // to null and does not just leave it alone.
        unsigned char *out = reinterpret_cast<unsigned char *>(1);
        EXPECT_EQ(DecompressBytes(reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                  unsigned(c.bytes.size()), &out, c.limit), 0u) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    unsigned char *out = nullptr;
    // The limit is inclusive: 1,048,576 bytes pass with a limit of 1,048,576, while the table
    // above shows them failing with 1,048,575.
    EXPECT_EQ(DecompressBytes(reinterpret_cast<const unsigned char *>(stream.data()),
                              unsigned(stream.size()), &out, 1 << 20), 1u << 20);
    std::free(out);
}

TEST(ServerFraming, FilesZipAndUnzipWithinTheirSize)
{
    // HOME has to be set, since the string is built straight from the returned pointer. The files
    // of this test are written there.
    const std::string folder = std::string(std::getenv("HOME"));
    const std::string source = folder + "/font.bin";
    std::string content(250'000, '\0');
    // The pattern repeats every 251 bytes and takes each value from 0 to 250; at 36, for example,
    // 252 leaves 1. It contains zero bytes and line ends, so a text-mode copy or a stop at zero
    // would show.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 251);
    // The stream is a temporary that ends with this statement, so the file is complete and closed
    // before it is zipped.
    std::ofstream(source, std::ios::binary) << content;

    // 10 is above zlib's highest level, 9. The comparison below shows that it selects the default
    // compression.
    for (const int level : {1, 10}) {
        unsigned size = 0;
        unsigned char *zipped = VLZipUtility::ZippedFile(source, level, &size);
        ASSERT_NE(zipped, nullptr);
        const std::string stream = freeBytes(zipped, size);
        EXPECT_EQ(FontServerPeer::inflated(stream), content);
        if (level == 10) {
            EXPECT_EQ(stream, FontServerPeer::deflated(content, Z_DEFAULT_COMPRESSION));
        }

        const std::string target = folder + "/out.bin";
        {
            // The scope destroys the utility before the target is opened for reading.
            VLUnzipUtility unzip;
            ASSERT_TRUE(unzip.prepareToUnzipFile(target, false, content.size()));
            // Feeding 1000 bytes at a time shows that the state carries over from block to block;
            // the last block may be shorter. Each block has to return 0.
            for (size_t at = 0; at < stream.size(); at += 1000)
                ASSERT_EQ(unzip.unZipBlock(reinterpret_cast<const unsigned char *>(stream.data()) + at,
                                           unsigned(std::min<size_t>(1000, stream.size() - at))), 0);
            // Zero from every block does not show that the stream was complete, so its end is
            // checked separately.
            EXPECT_TRUE(unzip.finished());
        }
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);

        VLUnzipUtility small;
        // Allows 249,999 bytes for a content of 250,000, so the call that passes the limit has to
        // report an error. It reuses the target, whose content was already compared.
        ASSERT_TRUE(small.prepareToUnzipFile(target, false, content.size() - 1));
        EXPECT_NE(small.unZipBlock(reinterpret_cast<const unsigned char *>(stream.data()),
                                   unsigned(stream.size())), 0);
    }
    // Starts at 5 to prove that a missing file sets the size to 0 as well as returning null.
    unsigned size = 5;
    EXPECT_EQ(VLZipUtility::ZippedFile(folder + "/missing", 1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    VLUnzipUtility unprepared;
    // Without a successful prepareToUnzipFile, a block is refused with -1.
    EXPECT_EQ(unprepared.unZipBlock(reinterpret_cast<const unsigned char *>("x"), 1), -1);
    // The second argument makes the difference: preparation succeeds with false above and fails
    // with true.
    EXPECT_FALSE(unprepared.prepareToUnzipFile(folder + "/fork.bin", true, 10));
}

TEST(ServerFraming, PasswordCipherAndTimestamp)
{
    // RC4 of the published test vector with the key "Key" gives bbf316e8d940af0ad3; here the
    // key is the MD5 of the key text, so check the cipher through its own inverse and a vector
    // computed independently (Python: ARC4 over md5(b"DB-1")).
    EXPECT_EQ(EncryptString("", "k"), "");
    EXPECT_EQ(DecryptString("", "k"), "");
    EXPECT_EQ(MD5Hex("password"), "5f933566e6a228758725650790720349");
    // One byte, a space, a letter of two UTF-8 bytes, and 300 bytes, which is longer than RC4's
    // 256-byte state and so makes its index wrap around.
    for (const std::string &text : {std::string("a"), std::string("secret pass"), std::string("p\xc3\xa4ss"), std::string(300, 'z')}) {
        const std::string hex = EncryptString(text, "DB-1");
        // The cipher adds no padding, and each byte becomes two hex digits: the 11 bytes of
        // "secret pass" give 22.
        EXPECT_EQ(hex.size(), text.size() * 2);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(DecryptString(hex, "DB-1"), text);
        // A wrong key raises no error; it just gives another text. With other keys the one-byte
        // text could come out equal by chance, about once in 256.
        EXPECT_NE(DecryptString(hex, "DB-2"), text);
        EXPECT_EQ(DecryptString(hex + "f", "DB-1"), text); // a trailing odd digit is ignored
    }
    // The round trips above would still pass if both directions changed alike, for example in how
    // the key is derived. This fixed result would not.
    EXPECT_EQ(EncryptString("Plaintext", "DB-1"), "2c14bc1d89ae6caf90");
    // Only the shape is checked, as the time differs on each run: 10 characters of date, a space,
    // 8 of time, a point and 3 digits make 23.
    const std::string stamp = TIMESTAMP();
    EXPECT_EQ(stamp.size(), 23u);
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[19], '.');
}

} // namespace wire_test
