#include "fontfile/purefontcontroller.h"

#include <memory>
#include <string>

// Kept apart: the reader's and the model's format enumerations share a name.
std::unique_ptr<PureContainer> readFixtureContainer(const std::string &path)
{
    return PureFontController::sharedController().pureContainerForPath(path);
}
