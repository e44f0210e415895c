/*
 * Walks the host's open documents, layers and text ranges, once to collect the fonts in use and
 * once to write replacements back. The records collected are shared pointers, so the font request
 * and the two counts work on the same objects as the caller's list. Documents and layers are
 * numbered from 1.
 */
#include "wexelfontsuite.h"

#include "tpxcontroller.h"

#include <algorithm>
#include <set>

namespace TPX::Photoshop {

Host::HostError WexelFontSuite::getMissingFontInfos(Host::IHost &host, TPXFontList &fonts)
{
    int documents = 0;
    Host::HostError result = host.documentCount(documents);
    // With no document open this returns without an error and leaves `fonts` as it was.
    if (result != Host::kNoError || documents <= 0)
        return result;
    // The sort order also defines equality: a record that sorts neither before nor after one
    // already in the set is dropped on insert.
    std::set<TPXFontInfoPtr, decltype(&TPXFontInfo::SDescendingInfoSort)> found(&TPXFontInfo::SDescendingInfoSort);
    for (int document = 1; document <= documents; ++document) {
        int layers = 0;
        const Host::HostError counted = host.layerCount(document, layers);
        if (counted != Host::kNoError) {
            result = counted;
            // A failing layer count ends the walk over all documents, unlike a failing layer; what
            // was found until then is still appended.
            break;
        }
        // A failing layer ends this document's walk; the next document starts afresh.
        Host::HostError current = Host::kNoError;
        for (int layer = 1; layer <= layers && current == Host::kNoError; ++layer) {
            Host::LayerDescriptor descriptor;
            current = host.layer(document, layer, descriptor);
            if (current != Host::kNoError) {
                result = current;
                break;
            }
            if (!descriptor.isTextLayer)
                continue;
            for (const Host::TextStyleRange &range : descriptor.ranges) {
                if (!range.hasStyle || range.style.fontPostScriptName.empty())
                    continue;
                auto record = std::make_shared<TPXFontInfo>();
                record->font.psName = range.style.fontPostScriptName;
                record->font.styleName = range.style.fontStyleName;
                record->font.familyName = range.style.fontPostScriptName;
                // Joins both names with a hyphen: "Foo-Bold" with style "Bold" gives
                // "Foo-Bold-Bold".
                record->font.syncID = range.style.fontPostScriptName + "-" + range.style.fontStyleName;
                record->documentFontName = range.style.fontName;
                found.insert(record);
            }
        }
    }
    fonts.insert(fonts.end(), found.begin(), found.end());
    // Sorts the whole list, including entries the caller already had in it; duplicates between
    // those and the new ones are kept.
    std::stable_sort(fonts.begin(), fonts.end(), &TPXFontInfo::SDescendingInfoSort);
    return result;
}

TPXFontRequestEvent WexelFontSuite::requestFonts(const TPXFontList &fonts)
{
    if (TPXController::LaunchTyparium() != 2)
        return TPXFontRequestEvent();
    TPXFontRequestEvent event;
    // Pushes the shared records, not copies, so changes made to them through the event show in the
    // caller's list. If all fonts are active, the event is still sent with an empty list.
    for (const TPXFontInfoPtr &record : fonts)
        if (!record->font.isActive)
            event.fontList.push_back(record);
    event.build();
    event.send();
    return event;
}

// Counts by activation, the next method by presence in the library: a font that is in the library
// but inactive counts here and not there.
int WexelFontSuite::getNumMissingFonts(const TPXFontList &fonts)
{
    int count = 0;
    for (const TPXFontInfoPtr &record : fonts)
        count += record->font.isActive ? 0 : 1;
    return count;
}

int WexelFontSuite::getNumFontsNotInstalled(const TPXFontList &fonts)
{
    int count = 0;
    for (const TPXFontInfoPtr &record : fonts)
        count += record->isInLibrary ? 0 : 1;
    return count;
}

Host::HostError WexelFontSuite::replaceFontWithFont(Host::IHost &host, const ReplacementMap &replacements,
                                                    int onlyDocument, std::set<std::string> *replaced)
{
    if (replacements.empty())
        return Host::kNoError;
    int documents = 0;
    Host::HostError result = host.documentCount(documents);
    if (result != Host::kNoError || documents <= 0)
        return result;
    if (onlyDocument > documents)
        return Host::kParameterError;
    // With three documents open, 2 gives the range 2 to 2, while 0 or a negative number gives 1 to
    // 3.
    const int first = onlyDocument > 0 ? onlyDocument : 1;
    const int last = onlyDocument > 0 ? onlyDocument : documents;
    for (int document = first; document <= last; ++document) {
        int layers = 0;
        const Host::HostError counted = host.layerCount(document, layers);
        // Stops the whole run; layers already written in earlier documents stay changed.
        if (counted != Host::kNoError)
            return counted;
        for (int layer = 1; layer <= layers; ++layer) {
            Host::LayerDescriptor descriptor;
            // Layers that cannot be read are passed over like those without text, and `result` is
            // left alone.
            if (host.layer(document, layer, descriptor) != Host::kNoError || !descriptor.isTextLayer)
                continue;
            std::vector<Host::TextStyleRange> changed;
            std::vector<std::string> oldNames;
            for (const Host::TextStyleRange &range : descriptor.ranges) {
                if (!range.hasStyle)
                    continue;
                const auto replacement = replacements.find(range.style.fontPostScriptName);
                // A name mapped to a null record counts as not replaced.
                if (replacement == replacements.end() || !replacement->second)
                    continue;
                // Starts from a copy so that everything in the range except the three font names
                // goes back unchanged.
                Host::TextStyleRange updated = range;
                updated.style.fontPostScriptName = replacement->second->font.psName;
                updated.style.fontName = replacement->second->font.familyName;
                updated.style.fontStyleName = replacement->second->font.styleName;
                changed.push_back(updated);
                oldNames.push_back(range.style.fontPostScriptName);
            }
            if (changed.empty())
                continue;
            // One call per layer carries all its changed ranges. `result` keeps the outcome of the
            // last layer written, while `replaced` collects old names only from layers the host
            // accepted.
            result = host.setTextStyles(document, layer, changed);
            if (result == Host::kNoError && replaced)
                replaced->insert(oldNames.begin(), oldNames.end());
        }
    }
    return result;
}

} // namespace TPX::Photoshop
