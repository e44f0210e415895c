// The reader alone: its format enum clashes with the library's.
#include "fontfile/purefontcontroller.h"

#include <QString>

std::unique_ptr<PureContainer> readPureForFilesTest(const QString &path)
{
    return PureFontController::sharedController().pureContainerForPath(path.toStdString());
}
