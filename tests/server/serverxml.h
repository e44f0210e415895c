#pragma once
// Writes records the way a request does, as text, for comparing with expected XML.

#include "server/shared/vlmapobject.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <functional>
#include <string>

inline std::string writtenXml(const std::function<void(xmlNode *)> &write)
{
    xmlDoc *doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNode *root = xmlNewDocNode(doc, nullptr, BAD_CAST "r", nullptr);
    xmlDocSetRootElement(doc, root);
    write(root);
    xmlBuffer *buffer = xmlBufferCreate();
    xmlSaveCtxt *saver = xmlSaveToBuffer(buffer, nullptr, XML_SAVE_NO_DECL);
    xmlSaveTree(saver, root);
    xmlSaveClose(saver);
    std::string out(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                    size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    xmlFreeDoc(doc);
    // Without the helper root element.
    const std::string open = "<r>", close = "</r>";
    if (out == "<r/>")
        return {};
    return out.substr(open.size(), out.size() - open.size() - close.size());
}
