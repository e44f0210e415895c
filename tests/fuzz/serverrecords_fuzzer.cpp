// Reads arbitrary bytes as a font-server reply and writes the records it produced back the
// way a request would carry them, then reads that request again.
#include "fuzztarget.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <string>

TYPARIUM_FUZZ_TARGET(serverrecords)
{
    VLXMLParser reply;
    if (!reply.parseXML(reinterpret_cast<const char *>(data), size, false))
        return 0;
    VLXMLCreator request(404, reply.information());
    VLData &body = *request.data();
    for (const auto &[key, value] : reply.data()->values())
        body.setStringForKey(value, key);
    for (const auto &[key, xml] : reply.data()->xmlValues())
        body.setXmlForKey(xml, key);
    body.setUser(reply.data()->user());
    body.setGroup(reply.data()->group());
    body.setContainer(reply.data()->container());
    body.setFile(reply.data()->file());
    body.setShowFontInfoInContainers(true);
    body.containers() = reply.data()->containers();
    body.sources() = reply.data()->sources();
    body.smartSources() = reply.data()->smartSources();
    body.mapObjects() = reply.data()->mapObjects();
    body.events() = reply.data()->events();
    body.machines() = reply.data()->machines();
    const std::string xml = request.serializedXML();
    if (xml.empty())
        return 0;
    VLXMLParser again;
    again.parseXML(xml.data(), xml.size(), false);
    return 0;
}
