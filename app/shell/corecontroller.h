#pragma once

#include <QString>

// The settings every conversation with the maker's web services needs: the store address,
// the parameters store requests carry and the user-agent text. Without the developer and
// test modes every address comes from the live set, read from the configuration resource.
class CoreController
{
public:
    static CoreController &sharedController();

    QString storeURL() const;
    // Parameters appended to store requests: the platform, version and language suffix.
    QString storeAdditionalURL() const;
    QString storeAdditionalURLSuffix() const;
    QString userAgent() const;
    QString tpxVersion() const;
    QString tpxLanguage() const;

private:
    CoreController();
    QString m_version;
    QString m_language;
};
