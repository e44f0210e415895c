// Feeds arbitrary bytes to the property-list reader that every outside property list goes
// through (preferences, metadata files met while scanning, the classification server's
// reply, configuration), and writes what it read back in both forms.
#include "fuzzapp.h"
#include "fuzztarget.h"
#include "additions/userdefaults.h"

TYPARIUM_FUZZ_TARGET(plist)
{
    FuzzSupport::ensureApplication();
    const QVariant value = UserDefaults::propertyListFromData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (value.isValid()) {
        UserDefaults::propertyListFromData(UserDefaults::xmlDataFromPropertyList(value));
        UserDefaults::propertyListFromData(UserDefaults::binaryDataFromPropertyList(value));
    }
    return 0;
}
