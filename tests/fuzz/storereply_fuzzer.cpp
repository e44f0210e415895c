// Feeds arbitrary bytes to the store client's reading of a reply: the property list, its
// common status, and the catalogue, library, order and sort trees made from it. The store's
// own reader of XML must give what the general property-list reader gives, value for value.
#include "additions/userdefaults.h"
#include "fuzzapp.h"
#include "fuzztarget.h"
#include "store/storeitems.h"
#include "store/storereplyreader.h"
#include "store/storerequest.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Equality that holds a "not a number" real equal to itself.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i.key() != j.key() || !same(i.value(), j.value()))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace

TYPARIUM_FUZZ_TARGET(storereply)
{
    FuzzSupport::ensureApplication();
#ifdef TYPARIUM_FUZZER
    // The property-list reader's warning about each refused reply would only slow the run.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)quiet;
#endif
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!StoreReplyReader::isBinary(bytes)
        && !same(StoreReplyReader::read(bytes), UserDefaults::propertyListFromData(bytes))) {
        std::fprintf(stderr, "the store's reader and the property-list library disagree\n");
        std::abort();
    }
    const std::optional<QVariantMap> reply = StoreReply::parse(bytes);
    if (!reply)
        return 0;
    const StoreStatus status = StoreStatus::fromDictionary(reply->value(QStringLiteral("status")).toMap());
    const double vat = status.vatFactor;
    if (auto families = StoreItem::storeItemWithArray(reply->value(QStringLiteral("families")).toList(), vat))
        families->sortFamilyWeightsWithParameters(reply->value(QStringLiteral("sort")).toMap());
    StoreItem::libraryStoreItemWithArray(reply->value(QStringLiteral("libraries")).toList(), vat);
    OrderRootItem::orderItemWithArray(reply->value(QStringLiteral("orders")).toList());
    return 0;
}
