#pragma once
// One reply of a font server, read into its status, information and body records. Every
// reply is treated as hostile: no DTD, no entities beyond XML's own, no network, and caps on
// size after inflation, nesting and list lengths.

#include "server/shared/vlmapobject.h"

#include <memory>
#include <string>

class VLXMLParser
{
public:
    VLXMLParser();
    VLXMLParser(const VLXMLParser &) = delete;
    VLXMLParser &operator=(const VLXMLParser &) = delete;
    ~VLXMLParser();

    // bytes: the message without its separator; plain XML or one zlib stream of it.
    bool parseXML(const char *bytes, int length, bool log);
    bool parseXML(const char *bytes, size_t length, bool log);

    int32_t requestId() const { return m_requestId; }
    int statusCode() const { return m_status->intForKey("code"); }
    int errorCode() const { return m_status->intForKey("errorCode"); }
    std::string errorDescription() const { return m_status->stringForKey("errorDescription"); }
    VLStatus *status() const { return m_status.get(); }
    VLAppInformation *information() const { return m_information.get(); }
    VLData *data() const { return m_data.get(); }
    // Why the last parseXML failed.
    const std::string &lastError() const { return m_lastError; }

private:
    friend struct VLReplyBuilder;
    int32_t m_requestId = 0;
    std::unique_ptr<VLStatus> m_status;
    std::unique_ptr<VLAppInformation> m_information;
    std::unique_ptr<VLData> m_data;
    std::string m_lastError;
};
