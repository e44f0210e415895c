/*
 * Turns the text of a link into a Link that names one kind of request, and changes nothing outside
 * its result. The checks run in a fixed order: store-host prefixes, then "search", then the
 * numbered request form. Text that fits none of them comes back as Ignored, the kind a new Link
 * starts with.
 */
#include "store/storelinks.h"

#include <QRegularExpression>
#include <QStringList>

namespace StoreLinks {

namespace {

bool carriesFields(const QString &text)
{
    return text.contains(QLatin1Char('&')) || text.contains(QLatin1Char('='));
}

} // namespace

Link parse(const QString &text, const QStringList &storeHostPrefixes)
{
    Link link;
    if (text.isEmpty())
        return link;
    for (const QString &prefix : storeHostPrefixes)
        if (!prefix.isEmpty() && text.startsWith(prefix)) {
            link.kind = Link::Kind::StoreHost;
            return link;
        }
    if (text.startsWith(QLatin1String("search"))) {
        if (text.size() < 7) {
            link.kind = Link::Kind::Beep;
            return link;
        }
        // The character after "search" separates the term.
        const QString term = text.mid(7);
        // A term such as "a&id=5" is dropped whole, leaving the link Ignored.
        if (carriesFields(term))
            return link;
        link.term = term;
        link.kind = term.size() > 2 ? Link::Kind::Search : Link::Kind::TooShort;
        return link;
    }
    // "\z" refuses even a trailing line break, while the dot option lets the text itself hold one.
    static const QRegularExpression request(QStringLiteral("\\Areq=([1-4])&id=([0-9]+)&s=(.+)\\z"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = request.match(text);
    if (!match.hasMatch() || carriesFields(match.captured(3)))
        return link;
    link.kind = Link::Kind::Request;
    link.linkCode = match.captured(1).toInt();
    link.identifier = match.captured(2);
    link.term = match.captured(3);
    return link;
}

} // namespace StoreLinks
