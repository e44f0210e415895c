#include "documents/pdffonts.h"

#include <QCoreApplication>

// Only the std::shared_ptr interface of qpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <deque>
#include <exception>
#include <set>
#include <string>

namespace DocumentFonts {

namespace {

struct Pending
{
    std::string key;
    QPDFObjectHandle object;
    int depth;
};

bool isBaseFontKey(const std::string &key)
{
    static constexpr std::string_view wanted = "/basefont";
    if (key.size() != wanted.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != wanted[i])
            return false;
    }
    return true;
}

void addBaseFont(const std::string &pdfName, FontInfos &fonts)
{
    // A subset's tag ("ABCDEF+") is not part of the font's name.
    QString name = QString::fromUtf8(pdfName.data() + 1, qsizetype(pdfName.size()) - 1);
    const qsizetype plus = name.indexOf(u'+');
    if (plus >= 0)
        name = name.mid(plus + 1);
    if (name.size() >= 3)
        fonts.insert(name, FontInfo{{kPostScriptName, name}});
}

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFonts", text);
}

} // namespace

ParseResult fontsInPdf(QByteArrayView data)
{
    ParseResult result;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    std::vector<QPDFObjectHandle> pages;
    try {
        pdf.processMemoryFile("document", data.data(), size_t(data.size()));
        pages = pdf.getAllPages();
    } catch (const std::exception &e) {
        result.error = tr("The PDF document cannot be read: %1").arg(QString::fromUtf8(e.what()));
        return result;
    }

    // Breadth first with one visited set for the whole document: each object is examined once,
    // at its least depth, so links between pages ("/P", "/Dest") cost nothing and loops end.
    std::deque<Pending> queue;
    std::set<QPDFObjGen> visited;
    qint64 examined = 0;
    for (QPDFObjectHandle &page : pages) {
        try {
            if (page.isIndirect() && !visited.insert(page.getObjGen()).second)
                continue;
            if (!page.isDictionary())
                continue;
            for (const std::string &key : page.getKeys()) {
                if (key != "/Parent")
                    queue.push_back({key, page.getKey(key), 1});
            }
        } catch (const std::exception &) {
            // A damaged page keeps the others.
        }
    }
    while (!queue.empty()) {
        Pending item = std::move(queue.front());
        queue.pop_front();
        if (++examined > kMaxPdfObjects) {
            result.error = tr("The PDF document has too many objects to examine.");
            break;
        }
        try {
            QPDFObjectHandle &object = item.object;
            if (object.isIndirect() && !visited.insert(object.getObjGen()).second)
                continue;
            const int depth = item.depth + 1;
            const bool deeper = depth <= kMaxPdfDepth;
            if (object.isName()) {
                if (isBaseFontKey(item.key))
                    addBaseFont(object.getName(), result.fonts);
            } else if (object.isArray()) {
                if (!deeper)
                    continue;
                for (QPDFObjectHandle &element : object.getArrayAsVector())
                    queue.push_back({std::string(), std::move(element), depth});
            } else if (object.isDictionary() || object.isStream()) {
                if (!deeper)
                    continue;
                QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
                for (const std::string &key : dictionary.getKeys()) {
                    if (object.isStream() || key != "/Parent")
                        queue.push_back({key, dictionary.getKey(key), depth});
                }
            }
        } catch (const std::exception &) {
            // An object that cannot be resolved holds no font; go on with the rest.
        }
    }
    return result;
}

} // namespace DocumentFonts
