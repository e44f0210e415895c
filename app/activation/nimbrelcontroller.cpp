#include "activation/nimbrelcontroller.h"

#include "platform/paths.h"

NimbrelController &NimbrelController::sharedController()
{
    static NimbrelController shared;
    return shared;
}

NimbrelController::NimbrelController()
{
    // Both lie in the per-user application-data folder.
    _nimbrelBasePath = Paths::dataHome() + QStringLiteral("/.");
    _nimbrelThirdPartyBasePath = Paths::dataHome() + QStringLiteral("/nimbrel");
}

bool NimbrelController::isNimbrelPath(const QString &path) const
{
    if (path.startsWith(_nimbrelBasePath)) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        return name.startsWith(QLatin1Char('.'));
    }
    return path.startsWith(_nimbrelThirdPartyBasePath);
}
