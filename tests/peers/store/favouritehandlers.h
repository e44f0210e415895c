#pragma once

// The loopback store's favourites (requests 20, 21, 22) over the small catalogue, and the
// information window's requests (211 weight information, 16 licence text, 210 character-map
// index, and the character-map pictures). Tests only.

#include "storecatalogue.h"

#include <QStringList>

#include <memory>

namespace StoreFavouriteHandlers {

// The customer's favourite material numbers, as the service keeps them.
struct Book
{
    QStringList numbers;
};

inline QString numberOf(const QVariant &weight)
{
    return weight.toMap().value("materials").toList().value(0).toMap().value("materialnr").toString();
}

// Request 20: the catalogue's families, each cut to its favourite weights.
inline QVariantMap list(const Book &book)
{
    QVariantList families;
    for (const QVariant &f : StoreCatalogue::families()) {
        QVariantMap family = f.toMap();
        QVariantList kept;
        for (const QVariant &w : family.value("weights").toList())
            if (book.numbers.contains(numberOf(w)))
                kept.append(w);
        if (kept.isEmpty())
            continue;
        family.insert("weights", kept);
        families.append(family);
    }
    return {{"status", StoreCatalogue::status(0)}, {"families", families}};
}

// Requests 21 and 22: the comma-separated numbers added or removed; unknown numbers fail.
inline QVariantMap change(Book &book, const StoreService::Request &request)
{
    QStringList known;
    for (const QVariant &f : StoreCatalogue::families())
        for (const QVariant &w : f.toMap().value("weights").toList())
            known.append(numberOf(w));
    const QStringList numbers = request.field("data[materialnr]").split(',', Qt::SkipEmptyParts);
    for (const QString &number : numbers)
        if (!known.contains(number))
            return {{"status", StoreCatalogue::status(3)}};
    for (const QString &number : numbers) {
        if (request.code() == 21 && !book.numbers.contains(number))
            book.numbers.append(number);
        if (request.code() == 22)
            book.numbers.removeAll(number);
    }
    return {{"status", StoreCatalogue::status(0)}};
}

// Request 211: a description for every catalogue weight.
inline QVariantMap weightInformation(const StoreService::Request &request)
{
    return {{"status", StoreCatalogue::status(0)},
            {"weightinfo", QVariantMap{{"desc", "Drawn for text, weight " + request.field("data[weightid]") + "."}}}};
}

// Request 16: the licence as UTF-16 with a byte-order mark.
inline QVariantMap licence(const StoreService::Request &request)
{
    const QString text = "Desktop licence " + request.field("data[licenseid]") + " für fünf Rechner.";
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return {{"status", StoreCatalogue::status(0)},
            {"licenses", QVariantList{QVariantMap{{"content", bytes}}}}};
}

// Request 210: a glyph map and Windows Unicode with two pages; Macintosh Roman as one page.
inline QVariantMap characterMaps(const QString &baseURL)
{
    const auto page = [](int id, const char *image) { return QVariantMap{{"id", id}, {"image", image}}; };
    const QVariantMap windows{{"id", 3}, {"encodings", QVariantList{QVariantMap{
                                                 {"id", 1}, {"pages", QVariantList{page(0, "map-3-1-0"), page(1, "map-3-1-1")}}}}}};
    const QVariantMap mac{{"id", 1}, {"encodings", QVariantList{QVariantMap{
                                             {"id", 0}, {"pages", QVariantList{page(0, "map-1-0-0")}}}}}};
    return {{"status", StoreCatalogue::status(0)},
            {"charmaps", QVariantMap{{"baseurl", baseURL}, {"glyphmap", "glyphs"},
                                     {"platforms", QVariantList{windows, mac}}}}};
}

// Every handler above on the service (after the catalogue's); the book is the test's.
inline void serve(StoreService &service, std::shared_ptr<Book> book)
{
    const QString base = service.url() + "charmap/";
    for (const char *path : {"glyphs", "map-3-1-0", "map-3-1-1", "map-1-0-0"})
        service.setPathAnswer("/typarium/charmap/" + QByteArray(path),
                              {StoreCatalogue::previewPng(), 200, {{"Content-Type", "image/png"}}});
    service.addRequestObserver([&service, book, base](const StoreService::Request &request) {
        switch (request.code()) {
        case 20: service.setReply(20, list(*book)); break;
        case 21: case 22: service.setReply(request.code(), change(*book, request)); break;
        case 211: service.setReply(211, weightInformation(request)); break;
        case 16: service.setReply(16, licence(request)); break;
        case 210: service.setReply(210, characterMaps(base)); break;
        default: break;
        }
    });
}

} // namespace StoreFavouriteHandlers
