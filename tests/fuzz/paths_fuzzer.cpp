// Feeds arbitrary bytes to the reader's path entry as the files of one font: the first byte
// picks the main file's name and its companion (metrics files beside a Type 1 font, the
// outline file beside a metrics file), the rest is cut into their contents. Every face found
// goes through the glyph analysis from its file.
#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <iterator>

TYPARIUM_FUZZ_TARGET(paths)
{
    static const struct
    {
        const char *main;
        const char *companion;
    } forms[] = {
        {"f.pfb", nullptr}, {"f.pfb", "f.pfm"}, {"f.pfb", "f.afm"}, {"f.pfa", nullptr},
        {"f.pfa", "f.afm"}, {"f.pfa", "f.pfm"}, {"f.t1", nullptr},  {"f.t1", "f.pfm"},
        {"f.t1", "f.afm"},  {"f.afm", nullptr}, {"f.pfm", nullptr}, {"f.afm", "f.pfb"},
        {"f.pfm", "f.pfb"}, {"f.ttf", nullptr}, {"f.otf", nullptr}, {"f.ttc", nullptr},
        {"f.woff", nullptr}, {"f.eot", nullptr}, {"f.svg", nullptr}, {"f", nullptr},
    };
    const FuzzSupport::Input input(data, size);
    const auto &form = forms[input.selector() % std::size(forms)];
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    const std::string path = folder.write(form.main, input.part(0, 2));
    if (form.companion)
        folder.write(form.companion, input.part(1, 2));
    volatile size_t sink = FuzzSupport::readContainer(
        PureFontController::sharedController().pureContainerForPath(path).get(), path);
    (void)sink;
    return 0;
}
