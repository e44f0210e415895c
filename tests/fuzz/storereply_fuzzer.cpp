// Feeds arbitrary bytes to the store client's reading of a reply: the property list, its
// common status, and the catalogue, library, order and sort trees made from it.
#include "fuzzapp.h"
#include "fuzztarget.h"
#include "store/storeitems.h"
#include "store/storerequest.h"

TYPARIUM_FUZZ_TARGET(storereply)
{
    FuzzSupport::ensureApplication();
    const std::optional<QVariantMap> reply = StoreReply::parse(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!reply)
        return 0;
    const StoreStatus status = StoreStatus::fromDictionary(reply->value(QStringLiteral("status")).toMap());
    const double vat = status.vatFactor;
    if (auto families = StoreItem::storeItemWithArray(reply->value(QStringLiteral("families")).toList(), vat))
        families->sortFamilyWeightsWithParameters(reply->value(QStringLiteral("sort")).toMap());
    StoreItem::libraryStoreItemWithArray(reply->value(QStringLiteral("libraries")).toList(), vat);
    OrderRootItem::orderItemWithArray(reply->value(QStringLiteral("orders")).toList());
    StoreReply::objectForFirstMatchingKey(*reply, {QStringLiteral("key"), QStringLiteral("login")});
    return 0;
}
