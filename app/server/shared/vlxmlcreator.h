#pragma once
// One request to a font server: its code, the client information and a body, written as an
// XML document, compressed unless the code is exempt, and framed with the separator.

#include "server/shared/vlmapobject.h"
#include "server/shared/vlmessagewriter.h"

#include <memory>
#include <string>

struct _xmlDoc;

using _VLRequestCode = int32_t;

class VLXMLCreator
{
public:
    VLXMLCreator(_VLRequestCode code, VLAppInformation *clientInformation);
    VLXMLCreator(const VLXMLCreator &) = delete;
    VLXMLCreator &operator=(const VLXMLCreator &) = delete;
    ~VLXMLCreator();

    _VLRequestCode requestCode() const { return m_code; }
    static std::string nameForRequestCode(_VLRequestCode code);
    // Codes 2, 3, 5, 1300 and 1322 travel as plain text.
    static bool isSentUncompressed(_VLRequestCode code);

    VLData *data();
    void setStatus(std::unique_ptr<VLStatus> status) { m_status = std::move(status); }

    // A new document the caller frees with xmlFreeDoc.
    _xmlDoc *XMLDocument() const;
    // The document as the server reads it: declaration, no indentation, non-ASCII as
    // character references. Empty when it cannot be written.
    std::string serializedXML() const;
    // What goes on the wire for code: the payload (compressed unless exempt) and the
    // separator. Empty when the document cannot be written.
    std::string wireBytes(_VLRequestCode code) const;
    // The indented document with secrets masked, for the protocol log.
    std::string logText() const;

    // Writes the request; false when the connection is missing or closed, the document cannot
    // be written or the write fails (so the caller does not wait for a reply that will not come).
    bool SendXMLRepresentationToSocket(const std::shared_ptr<VLMessageWriter> &connection,
                                       _VLRequestCode code, unsigned ignored, bool log) const;

private:
    _VLRequestCode m_code;
    std::unique_ptr<VLData> m_data;
    std::unique_ptr<VLStatus> m_status;
    VLAppInformation *m_clientInformation;
    bool m_compress = true;
};
