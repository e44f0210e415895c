/*
 * Builds one protocol message as a libxml document and turns it into wire bytes or log text.
 * SendXMLRepresentationToSocket drives the sending: it optionally prints the masked text, then has
 * wireBytes serialize the document, compress it unless the code is exempt, and frame it with the
 * command separator. The document is built afresh from the current records each time it is needed,
 * so changes made between two calls show up in the second. An empty string means failure
 * throughout.
 */
#include "server/shared/vlxmlcreator.h"

#include "server/shared/vlframing.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {
// The names travel letter for letter, the irregular ones included.
const std::unordered_map<int32_t, const char *> &requestNames()
{
    // Built once, on the first call, and shared from then on; the language makes that first
    // initialization thread-safe. Keep each code to a single entry, since a repeated key in the
    // list is dropped without an error.
    static const std::unordered_map<int32_t, const char *> names = {
        {0, "undefined"}, {2, "logIn"}, {3, "getServernameAndOldDatabaseIdentifier"},
        {4, "logOut"}, {5, "isTokenValid"}, {10, "setServerName"},
        {100, "createUser"}, {101, "deleteUser"}, {102, "getUserInformation"},
        {103, "setUserInformation"}, {104, "getAllUsers"}, {105, "getAllUsersForSource"},
        {106, "setPasswordForCurrentUser"}, {107, "getGetGeneratedDataForConnectedUser"},
        {108, "getRefreshedInheritedOfflineUsageForUser"}, {110, "deleteUserEvenIfConnected"},
        {111, "GetUsersAfterDate"}, {120, "createUsers"}, {121, "deleteUsers"},
        {122, "canDeleteUsers"},
        {200, "createGroup"}, {201, "deleteGroup"}, {202, "getGroupInformation"},
        {203, "setGroupInformation"}, {204, "changeGroupParent"}, {205, "setUsersForGroup"},
        {207, "getAllGroups"}, {208, "getAllGroupsForSource"},
        {300, "createSource"}, {301, "deleteSource"}, {302, "getSourceInformation"},
        {303, "setSourceInformation"}, {304, "changeSourceParent"}, {305, "getAllSources"},
        {306, "getAllSourcesWithContainerIds"}, {310, "duplicateSource"},
        {318, "setUserRightsForSource"}, {319, "setGroupRightsForSource"},
        {320, "setUserRightsRecursivelyForSource"}, {321, "setGroupRightsRecursivelyForSource"},
        {322, "GetSourcesAfterDate"}, {340, "getAllSmartSources"},
        {341, "createOrModifySmartSource"}, {342, "deleteSmartSource"},
        {343, "changeSmartSourceParent"}, {344, "renameSmartSource"},
        {345, "updateSmartSourcesFromSlave"},
        {400, "getContainesForSource"}, {401, "getAllowedContainers"},
        {402, "getUnusedContainers"}, {403, "getAllowedContainersWithInfo"},
        {404, "getAllContainers"}, {405, "getContainesForSourceWithInfo"},
        {406, "getAllowedSources"}, {407, "GetContainersAfterDate"},
        {408, "GetDownloadDateForContainers"}, {409, "getAllowedSourcesWithContainerIds"},
        {410, "getAllowedContainersWithInfoV2"},
        {501, "addContainersToSet"}, {502, "removeContainersFromSource"},
        {503, "deleteContainers"}, {504, "deleteSourceAndContainedContainers"},
        {700, "uploadContainer"}, {701, "downloadFile"}, {710, "uploadFile"},
        {711, "getContainerInformation"}, {712, "setContontainerInformation"},
        {750, "getInfoForContainers"}, {790, "downloadMasterDatabase"},
        {791, "getDownloadinfosForAllFontFiles"},
        {800, "getStatisticsForAllUsers"},
        {901, "setLicensesForContainers"}, {904, "changeStateForContainersOnMachines"},
        {905, "changeStateAllContainersOnMachines"}, {906, "getPendingDeletes"},
        {910, "getLicensedMachinesForContainers"}, {912, "getLicensedContainersForMachines"},
        {913, "addAndReclaimFontLicensesForContainersAndClientInfos"},
        {915, "getLicensedContainersForMachine"},
        {916, "getLicensedContainersForMachineFromMaster"},
        {920, "changeStateToDeletedPendingForContainers"},
        {921, "changeLicenseStateForAllConatainersAssignedToUser"},
        {950, "licensingGetFonts"}, {951, "licensingGetMachines"}, {952, "licensingGetUsers"},
        {953, "licensingGetDataForFont"}, {954, "licensingGetDataForMachine"},
        {955, "licensingGetDataForUser"}, {956, "licensingSendFontReport"},
        {957, "licensingSendMachineReport"}, {958, "licensingSendUserReport"},
        {980, "restituteLicenses"},
        {1000, "createSecurityLevel"}, {1001, "deleteSecurityLevel"},
        {1002, "getSecurityLevelInformation"}, {1003, "setSecurityLevelInformation"},
        {1004, "getAllSecurityLevels"},
        {1101, "deleteMachine"}, {1102, "getMachineInformation"}, {1103, "setMachineInformation"},
        {1104, "getAllMachines"}, {1105, "getAllMachineTypes"}, {1106, "deleteMachines"},
        {1107, "updateMachinesFromSlave"},
        {1201, "setOptions"}, {1202, "getAllOptions"}, {1203, "sendTestEmail"},
        {1300, "ldapLogin"}, {1301, "ldapLogout"}, {1302, "ldapFindNetworkGroup"},
        {1303, "ldapFindUsersForGroup"}, {1304, "ldapFindMoreUsersForGroup"},
        {1305, "ldapFindAllUsersForGroup"}, {1306, "ldapFindNetworkGroupWithMoredata"},
        {1307, "ldapFindMoreGroup"}, {1308, "ldapFindAllGroups"}, {1310, "ldapFetchDN"},
        {1320, "getAuthenticationInfos"}, {1321, "setAuthenticationInfos"},
        {1322, "getLoginDomains"}, {1323, "getLDAPAuthEnabled"}, {1324, "getLDAPOptions"},
        {1325, "setLDAPOptions"}, {1326, "synchronizeLDAPServersWithTPX"},
        {1327, "canIDeleteThisDomain"}, {1328, "getAuthenticationInfosAsMapObjects"},
        {1329, "setAuthenticationInfosAsMapObjects"},
        {1330, "doOrphannedDomainGroupAndUsersExist"},
        {1331, "mergeOrphannedDomainGroupAndUsers"},
        {1340, "createOrUpdateLDAPGroupWithUsers"},
        {1400, "availableBackups"}, {1401, "restoreBackup"}, {1402, "createBackup"},
        {1403, "deleteBackups"}, {1410, "getScheduledBackupInfos"},
        {1411, "setScheduledBackupInfos"},
        {1500, "getEvents"}, {1501, "setEvents"}, {1502, "addSubscription"},
        {1503, "removeSubscription"}, {1504, "removeAllUserSubscriptions"},
        {1600, "getLastUpdateDate"}, {1700, "replicationStarted"},
        {1701, "replicationCompletedSuccessfully"}, {1702, "replicationCompletedFailure"},
        {1703, "replicationSetSlaveDBIDAndName"}, {1704, "initiateReplicationOnSlave"},
        {1801, "setUsersLoggedInAtLeastOnce"},
        {5555, "CreatePngPreviewForWYSIWYG"}, {5556, "CreatePngPreviewForBrowseAllFonts"},
    };
    return names;
}
} // namespace

VLXMLCreator::VLXMLCreator(_VLRequestCode code, VLAppInformation *clientInformation)
    : m_code(code), m_clientInformation(clientInformation)
{
}

VLXMLCreator::~VLXMLCreator() = default;

// A code missing from the table gives the same "undefined" as code 0: 1300 gives "ldapLogin",
// while 1 gives "undefined".
std::string VLXMLCreator::nameForRequestCode(_VLRequestCode code)
{
    const auto &names = requestNames();
    const auto it = names.find(code);
    return it == names.end() ? "undefined" : it->second;
}

// By the table above these are logIn, getServernameAndOldDatabaseIdentifier, isTokenValid,
// ldapLogin and getLoginDomains. logOut, code 4, is not among them and may be compressed.
bool VLXMLCreator::isSentUncompressed(_VLRequestCode code)
{
    return code == 2 || code == 3 || code == 5 || code == 1300 || code == 1322;
}

// Creates the body on first use and returns the same one afterwards. Even a call that sets nothing
// changes the message, because XMLDocument writes a body as soon as one exists. The creator keeps
// ownership of the pointer.
VLData *VLXMLCreator::data()
{
    if (!m_data)
        m_data = std::make_unique<VLData>();
    return m_data.get();
}

// The caller owns the result and must release it with xmlFreeDoc; null means the document could
// not be created.
xmlDoc *VLXMLCreator::XMLDocument() const
{
    xmlDoc *doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc)
        return nullptr;
    // The sign of the code picks the kind of message. Code 2 gives a "request" with requestId 2
    // and name "logIn"; code 0 or below gives a "response" with neither child.
    xmlNode *root = xmlNewDocNode(doc, nullptr, BAD_CAST(m_code > 0 ? "request" : "response"),
                                  nullptr);
    xmlDocSetRootElement(doc, root);
    if (m_code > 0) {
        // xmlNewTextChild escapes characters such as & and <, which xmlNewChild would take as
        // markup. The temporary string lives until the call ends, and libxml keeps a copy of its
        // own.
        xmlNewTextChild(root, nullptr, BAD_CAST "requestId", BAD_CAST IntToStr(m_code).c_str());
        xmlNewTextChild(root, nullptr, BAD_CAST "name",
                        BAD_CAST nameForRequestCode(m_code).c_str());
    }
    // Client information, body and status are each optional and follow in this order; a part that
    // was not set leaves no element.
    if (m_clientInformation)
        m_clientInformation->XMLRepresentation(root);
    if (m_data)
        m_data->writeXML(root);
    if (m_status)
        m_status->XMLRepresentation(root);
    return doc;
}

// Gives an empty string when the document, the buffer or the saver cannot be made, or when saving
// fails; callers test for that.
std::string VLXMLCreator::serializedXML() const
{
    xmlDoc *doc = XMLDocument();
    if (!doc)
        return {};
    std::string out;
    xmlBuffer *buffer = xmlBufferCreateSize(1000);
    if (buffer) {
        // Doubling keeps the number of reallocations small when a long message outgrows the first
        // 1000 bytes.
        xmlBufferSetAllocationScheme(buffer, XML_BUFFER_ALLOC_DOUBLEIT);
        // Options 0 asks for no indentation, unlike the log text, so no white space is added
        // between elements.
        if (xmlSaveCtxt *saver = xmlSaveToBuffer(buffer, nullptr, 0)) {
            const long saved = xmlSaveDoc(saver, doc);
            // The saver may still hold output, so it is flushed and closed before the buffer is
            // read; closing also frees the saver.
            xmlSaveFlush(saver);
            xmlSaveClose(saver);
            // xmlSaveDoc answers -1 on failure, and a partly written document is then dropped. The
            // text is copied out here because the buffer is freed right after.
            if (saved >= 0)
                out.assign(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                           size_t(xmlBufferLength(buffer)));
        }
        xmlBufferFree(buffer);
    }
    xmlFreeDoc(doc);
    return out;
}

// The code passed in decides only whether compression is skipped. The name and requestId inside
// the message come from m_code, so callers should normally pass the same one.
std::string VLXMLCreator::wireBytes(_VLRequestCode code) const
{
    std::string payload = serializedXML();
    // Without this check a failed build would go out as a lone separator.
    if (payload.empty())
        return {};
    if (m_compress && !isSentUncompressed(code)) {
        unsigned char *block = nullptr;
        const unsigned length = CompressBytesAndAppendCommandSeparator(
            reinterpret_cast<const unsigned char *>(payload.data()), unsigned(payload.size()),
            &block, true);
        // The returned block is used as it stands, with no separator appended on this path. A zero
        // length or a null block falls through to the plain form.
        if (length && block) {
            std::string out(reinterpret_cast<const char *>(block), length);
            // The block is released with free, not delete, and only after its bytes have been
            // copied into the string.
            std::free(block);
            return out;
        }
        // The block may be null or set at this point; free accepts both.
        std::free(block);
    }
    // Exempt, or compression failed: plain text, framed the same way.
    payload.append(reinterpret_cast<const char *>(kCommandSeparator), kCommandSeparatorLength);
    return payload;
}

// Builds the document a second time, indented for reading, so the log differs from the sent bytes
// in white space. Masking comes last, on the finished text.
std::string VLXMLCreator::logText() const
{
    xmlDoc *doc = XMLDocument();
    if (!doc)
        return {};
    xmlChar *text = nullptr;
    int length = 0;
    xmlDocDumpFormatMemory(doc, &text, &length, 1);
    std::string out(reinterpret_cast<const char *>(text), size_t(std::max(length, 0)));
    // libxml allocated this text, so it goes back through xmlFree.
    xmlFree(text);
    xmlFreeDoc(doc);
    return maskSecretsInXml(out);
}

// The unnamed number is accepted and ignored. A true result comes only from the connection's own
// write; a missing or closed connection returns false before anything is logged.
bool VLXMLCreator::SendXMLRepresentationToSocket(
    const std::shared_ptr<VLMessageWriter> &connection, _VLRequestCode code, unsigned, bool log) const
{
    if (!connection || !connection->isConnected())
        return false;
    // Logged before the wire bytes are made, so the log may show a message whose serialization or
    // sending then failed.
    if (log) {
        const std::string text = logText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        // Flushed at once, so the text is out before the write to the connection, which may block.
        std::fflush(stdout);
    }
    const std::string bytes = wireBytes(code);
    if (bytes.empty())
        return false;
    // Payload and separator go out in one call, and the local string outlives it, so the pointer
    // stays valid for the whole write.
    return connection->writeDataWithLength(reinterpret_cast<const unsigned char *>(bytes.data()),
                                           long(bytes.size()));
}
