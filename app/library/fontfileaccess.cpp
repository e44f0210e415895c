/*
 * Hands each request for font data on to the one shared PureFontController, with arguments and
 * result unchanged. Nothing is checked, cached or reported here: an empty optional goes back to
 * the caller as it came, and a container belongs to the caller through its unique_ptr.
 */
#include "library/fontfileaccess.h"

#include "fontfile/purefontcontroller.h"

namespace FontFileAccess {

std::unique_ptr<PureContainer> pureContainerForPath(const std::string &path)
{
    return PureFontController::sharedController().pureContainerForPath(path);
}

std::optional<Bytes> fontDataFromMacTrueTypeOrDfont(const std::string &path,
                                                    const std::string &psName)
{
    return PureFontController::sharedController().fontDataFromMacTrueTypeOrDfont(path, psName);
}

std::optional<Bytes> fontDataFromTrueTypeCollection(const std::string &path,
                                                    const std::string &psName)
{
    return PureFontController::sharedController().fontDataFromTrueTypeCollection(path, psName);
}

std::optional<Bytes> fontDataFromEOT(const std::string &path)
{
    return PureFontController::sharedController().fontDataFromEOT(path);
}

} // namespace FontFileAccess
