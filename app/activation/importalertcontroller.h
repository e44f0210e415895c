#pragma once

#include "library/librarytypes.h"

#include <QString>

#include <atomic>

class FontImportReportInfo;

// The answers an import gives for files that are already in the library: under their own
// path (same path) or as byte-identical files of the same name elsewhere (same font). The
// user answers through the prompt's import question; the remembered answers live in the
// preferences "samePath_..." and "sameFont_...".
class ImportAlertController
{
public:
    static ImportAlertController &sharedController();

    // The container that stands for the file, or null to skip it.
    FontContainerPtr runForSamePathContainer(const FontContainerPtr &container,
                                             const FontFormatFilter *formatFilter,
                                             FontImportReportInfo *importReportInfo);
    FontContainerPtr runForSameFont(const FontContainerPtr &container, const QString &newPath,
                                    const QString &copyDestination,
                                    const FontFormatFilter *formatFilter,
                                    FontImportReportInfo *importReportInfo);
    // Set while a question waits for the user.
    bool waitForUseraction() const { return _waitForUseraction.load(); }

private:
    ImportAlertController() = default;
    std::atomic<bool> _waitForUseraction{false};
};
