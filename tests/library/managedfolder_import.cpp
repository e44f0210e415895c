#include "activation/fontcontroller.h"
#include "fontfile/purecontainer.h"
#include "library/fontcontainer.h"

std::unique_ptr<PureContainer> readPureForFilesTest(const QString &path);

FontContainerPtr importFileForFilesTest(const QString &path)
{
    std::unique_ptr<PureContainer> pure = readPureForFilesTest(path);
    if (!pure)
        return nullptr;
    FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false);
    FontController::sharedController()._addContainerToGlobalVariables(container);
    return container;
}
