// Feeds arbitrary bytes to the resource fork readers in every form a fork reaches us: a
// data-fork suitcase, a MacBinary or AppleSingle file, an AppleDouble sidecar ("._f" or
// ".AppleDouble/f"), the other sidecar folders, and the extended attribute. The first byte
// picks the form. Every face found goes through the glyph analysis (family kerning included).
#include "fontfile/resourcefork.h"
#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <iterator>
#include <sys/xattr.h>

TYPARIUM_FUZZ_TARGET(resourcefork)
{
    // Where the bytes go; the font's path is always "f" (or "f.dfont").
    static const char *const forms[] = {"f.dfont", "f",           "._f", ".AppleDouble/f",
                                        "%f",      ".resource/f", nullptr};
    const FuzzSupport::Input input(data, size);
    const size_t form = input.selector() % std::size(forms);
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    const fontfile::ByteSpan bytes = input.part(0, 1);
    std::string path;
    if (form == 0 || form == 1) {
        path = folder.write(forms[form], bytes);
    } else {
        path = folder.write("f", {});
        if (forms[form])
            folder.write(forms[form], bytes);
        else if (setxattr(path.c_str(), "user.com.apple.ResourceFork", bytes.data(),
                          bytes.size(), 0) != 0)
            return 0; // too large for the file system's attributes
    }
    volatile size_t sink = 0;
    if (const auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(path, false))
        sink = sink + fork->sfntDataSet().size() + fork->FONDDataSet().size()
               + fork->POSTASCIIData().size() + fork->POSTBinaryData().size()
               + fork->nfntDataForResourceID().size();
    sink = sink + FuzzSupport::readContainer(
                      PureFontController::sharedController().pureContainerForPath(path).get(),
                      path);
    return 0;
}
