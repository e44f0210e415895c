#pragma once
// One reply of a font server, read into its status, information and body records. Every
// reply is treated as hostile: no DTD, no entities beyond XML's own, no network, and caps on
// size after inflation, nesting and list lengths.

#include "server/shared/vlmapobject.h"
#include "server/shared/vlsupport.h"

#include <memory>
#include <string>

class VLXMLParser
{
public:
    // What one reply may hold; a request that expects a long list may be given less.
    struct Limits
    {
        size_t maxMessageBytes = VLLimits::kMaxMessageBytes;
        size_t maxListItems = VLLimits::kMaxListItems;
        size_t maxItems = size_t(-1); // the items of all lists together
    };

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
    void setLimits(const Limits &limits) { m_limits = limits; }
    // The last parseXML stopped at one of the limits (the reply was not malformed).
    bool exceededLimits() const { return m_exceededLimits; }

private:
    friend struct VLReplyBuilder;
    int32_t m_requestId = 0;
    std::unique_ptr<VLStatus> m_status;
    std::unique_ptr<VLAppInformation> m_information;
    std::unique_ptr<VLData> m_data;
    std::string m_lastError;
    Limits m_limits;
    bool m_exceededLimits = false;
};
