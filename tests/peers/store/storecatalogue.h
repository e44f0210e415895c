#pragma once

// A small catalogue for the loopback store: text and PostScript-name searches, the browser's
// groups and the families they hold, and preview pictures. Each handler answers one request;
// `serve` wires them all into a service. Tests only.

#include "storeservice.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace StoreCatalogue {

inline QVariantMap weight(const QString &name, const QString &number, const QString &format, const QString &price,
                          const QString &sortKey, const QVariantList &pack = {})
{
    QVariantMap material{{"id", number}, {"materialnr", number}, {"format", format}, {"price", price},
                         {"image", "img-" + number}, {"cf", "Latin,Kerning"}};
    QVariantMap weight{{"name", name}, {"designer", "Ada Velmo"}, {"sortkey", sortKey},
                       {"psname", QString(name).remove(' ')}, {"materials", QVariantList{material}}};
    if (!pack.isEmpty())
        weight.insert("packContent", pack);
    return weight;
}

inline QVariantMap family(const QString &id, const QString &name, const QString &library, const QVariantList &weights)
{
    return {{"id", id}, {"name", name}, {"library", library}, {"designer", "Ada Velmo"}, {"weights", weights}};
}

// Three families; the first one sells a pack of two of its weights.
inline QVariantList families()
{
    const QVariantList pack{QVariantMap{{"name", "Aurelia Regular"}, {"sortkey", "1"}, {"image", "img-p1"}},
                            QVariantMap{{"name", "Aurelia Bold"}, {"sortkey", "2"}, {"image", "img-p2"}}};
    return {family("101", "Aurelia", "Velmo Type",
                   {weight("Aurelia Regular", "1001", "OT", "49.00", "1"),
                    weight("Aurelia Bold", "1002", "OT", "49.00", "2"),
                    weight("Aurelia Family Pack", "1003", "OT", "89.00", "0", pack)}),
            family("102", "Brixton Sans", "Velmo Type",
                   {weight("Brixton Sans Light", "2001", "TT", "39.50", "1"),
                    weight("Brixton Sans Black", "2002", "PS", "39.50", "2")}),
            family("103", "Corvid Serif", "Northline",
                   {weight("Corvid Serif Text", "3001", "OT", "59.00", "1")})};
}

inline QVariantMap familyWithId(const QString &id)
{
    for (const QVariant &f : families())
        if (f.toMap().value("id").toString() == id)
            return f.toMap();
    return {};
}

// The preview service address every status names (set by `serve`).
inline QString &imageAddress()
{
    static QString address;
    return address;
}

inline QVariantMap status(int code = 0)
{
    QVariantMap more{{"currency", "EUR"}};
    if (!imageAddress().isEmpty())
        more.insert("imageurl", imageAddress());
    return StoreService::status(code, more);
}

// Request 100: the families whose name holds a word of the search text.
inline QVariantMap search(const StoreService::Request &request)
{
    const QStringList words = request.field("data[search]").split(' ', Qt::SkipEmptyParts);
    QVariantList found;
    for (const QVariant &f : families()) {
        const QString name = f.toMap().value("name").toString();
        for (const QString &word : words)
            if (name.contains(word, Qt::CaseInsensitive)) {
                found.append(f);
                break;
            }
    }
    if (found.isEmpty())
        return {{"status", status(2)}};
    return {{"status", status(0)}, {"families", found}};
}

// Request 400: the family of the weight with the PostScript name, that weight's material found.
inline QVariantMap postScriptLookup(const StoreService::Request &request)
{
    const QString wanted = request.field("data[name]");
    for (const QVariant &f : families())
        for (const QVariant &w : f.toMap().value("weights").toList())
            if (w.toMap().value("psname").toString() == wanted) {
                const QString number =
                    w.toMap().value("materials").toList().value(0).toMap().value("materialnr").toString();
                return {{"status", status(0)}, {"families", QVariantList{f}}, {"found", QVariantList{number}}};
            }
    return {{"status", status(3)}};
}

// Request 312: the first column. Its groups load their families with request 313.
inline QVariantMap browserRoot()
{
    return {{"status", status(0)},
            {"subgroups", QVariantList{QVariantMap{{"name", "Sans Serif"}, {"id", "1"}, {"code", "313"}},
                                       QVariantMap{{"name", "Serif"}, {"id", "2"}, {"code", "313"}}}}};
}

inline QVariantMap browserGroup(const StoreService::Request &request)
{
    const auto entry = [](const char *id, const char *name) {
        return QVariantMap{{"name", name}, {"id", id}, {"code", ""}};
    };
    if (request.field("data[params]") == "1")
        return {{"status", status(0)}, {"subgroups", QVariantList{entry("101", "Aurelia"), entry("102", "Brixton Sans")}}};
    return {{"status", status(0)}, {"subgroups", QVariantList{entry("103", "Corvid Serif")}}};
}

// Request 202: the families of the comma-separated identifiers, in that order.
inline QVariantMap familiesWithIds(const StoreService::Request &request)
{
    QVariantList found;
    for (const QString &id : request.field("data[familyid]").split(','))
        if (const QVariantMap f = familyWithId(id); !f.isEmpty())
            found.append(f);
    return {{"status", status(0)}, {"families", found}};
}

// A preview picture, 600 by 90 pixels.
inline QByteArray previewPng()
{
    QImage image(600, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 20, 300, 50, Qt::black);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The reply of the handler above for the request, set on the service before it answers.
inline void answer(StoreService &service, const StoreService::Request &request)
{
    switch (request.code()) {
    // The status probe names the currency like every other status of this store.
    case 0: service.setReply(0, {{"status", status(0)}}); break;
    case 100: service.setReply(100, search(request)); break;
    case 400: service.setReply(400, postScriptLookup(request)); break;
    case 312: service.setReply(312, browserRoot()); break;
    case 313: service.setReply(313, browserGroup(request)); break;
    case 202: service.setReply(202, familiesWithIds(request)); break;
    default: break;
    }
}

// The preview pictures on the service, which every status names.
inline void servePictures(StoreService &service)
{
    imageAddress() = service.url() + "preview?";
    service.setPathAnswer("/typarium/preview", {previewPng(), 200, {{"Content-Type", "image/png"}}});
}

// Every handler above on one service.
inline void serve(StoreService &service)
{
    servePictures(service);
    service.setRequestObserver([&service](const StoreService::Request &request) { answer(service, request); });
}

} // namespace StoreCatalogue
