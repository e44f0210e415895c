#pragma once

#include "library/librarytypes.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

// The fonts that one loaded page of the web preview uses, each under a temporary id
// (1, 2, ... in the order of first use) and a private family name "TPXUnique-<id>". The
// page loads them from "tpxfile://<id>-<key>", where the key is a random text made for each
// page: an address is worth nothing to any other page or to a later one.
//
// Ids are given on the GUI thread; fontForRequest may be asked from any thread.
class PreviewFontRegistry
{
public:
    static constexpr const char *kScheme = "tpxfile";

    // A new page: ids start again at 1 under a new key, for the page at the address.
    void startPage(const QUrl &pageUrl);
    QUrl pageUrl() const;
    // The page's address once it has arrived (after redirects); the key stays.
    void setPageUrl(const QUrl &pageUrl);

    // The font's id on the page, given when it has none; isNew tells whether a rule for it
    // must go into the page.
    int idForFont(const FontPtr &font, bool *isNew = nullptr);
    FontPtr fontForId(int id) const;
    // The last id given (tests check that a font gets one id only).
    int lastId() const;

    static QString familyName(int id);
    QUrl fontUrl(int id) const;
    // The page's "@font-face" rule for the id.
    QString ruleText(int id) const;

    // The font a request asks for: only an address of the current page's key, asked by that
    // page's origin; null otherwise.
    FontPtr fontForRequest(const QUrl &requestUrl, const QUrl &initiator) const;

private:
    mutable QMutex m_mutex;
    QString m_key;
    QUrl m_pageUrl;
    int m_lastId = 0;
    QHash<int, FontPtr> m_fonts;
};
