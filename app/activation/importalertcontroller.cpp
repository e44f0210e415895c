/*
 * Decides what an import does with a font the library already has, either at the same path or as
 * the same font in another file. Both methods first apply the format filter, then ask the user
 * unless a stored flag says to reuse the earlier answer, and then carry out the choice and count
 * it in the report. Answers and flags live in the user defaults, so one answer can serve later
 * fonts. The returned container is the one the import goes on with; null means there is none.
 */
#include "activation/importalertcontroller.h"

#include "activation/fontcontroller.h"
#include "library/prompt.h"
#include "library/fontcontainer.h"
#include "library/fontimportreportinfo.h"
#include "library/managedfontfolder.h"
#include "additions/userdefaults.h"

#include <mutex>

namespace {

// Each case has three keys: the last answer, and two flags that let it be reused without asking,
// for the running import or for good. The methods here set the flags to true and do not clear
// them.
const QString kSamePathAnswer = QStringLiteral("samePath_importingAdjustments");
const QString kSamePathThisImport = QStringLiteral("samePath_useImportAdjustmentsForThisImportingProcess");
const QString kSamePathAlways = QStringLiteral("samePath_useGlobalImportingAdjustments");
const QString kSameFontAnswer = QStringLiteral("sameFont_importingAdjustments");
const QString kSameFontThisImport = QStringLiteral("sameFont_useImportAdjustmentsForThisImportingProcess");
const QString kSameFontAlways = QStringLiteral("sameFont_useGlobalImportingAdjustments");

// A null filter lets everything pass. The count goes up here, so callers just return when this
// answers true.
bool filteredOut(const FontContainer &container, const FontFormatFilter *filter,
                 FontImportReportInfo *info)
{
    if (!filter || !filter->filterOutFormat(container.formatType()))
        return false;
    if (info)
        info->increaseFilteredOutCount();
    return true;
}

// One question at a time, whichever thread asks.
std::mutex &questionLock()
{
    // Created at first use, and shared by both kinds of question, so a same-path and a same-font
    // question cannot be open together.
    static std::mutex lock;
    return lock;
}

} // namespace

ImportAlertController &ImportAlertController::sharedController()
{
    static ImportAlertController controller;
    return controller;
}

// Choice 0 keeps the container as it is, 2 skips it, and any other value loads it again from its
// file. The report is optional throughout.
FontContainerPtr ImportAlertController::runForSamePathContainer(const FontContainerPtr &container,
                                                                const FontFormatFilter *formatFilter,
                                                                FontImportReportInfo *info)
{
    if (!container || filteredOut(*container, formatFilter, info))
        return {};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Either flag suppresses the question, and the stored answer is then used directly.
    if (!defaults.boolForKey(kSamePathThisImport) && !defaults.boolForKey(kSamePathAlways)) {
        std::lock_guard guard(questionLock());
        Prompt::ImportQuestion question;
        question.kind = Prompt::ImportQuestionKind::SamePath;
        question.libraryPath = container->path();
        question.title = container->title();
        question.preselected = int(defaults.integerForKey(kSamePathAnswer));
        // Raised just for the time the prompt is open, and lowered before the answer is handled.
        _waitForUseraction = true;
        const Prompt::ImportAnswer answer = Prompt::current().importQuestion(question);
        _waitForUseraction = false;
        // Stored whether or not a flag is set: it is read back below as the choice, and it is the
        // preselection of the next question.
        defaults.setInteger(answer.choice, kSamePathAnswer);
        if (answer.forThisImport)
            defaults.setBool(true, kSamePathThisImport);
        if (answer.always)
            defaults.setBool(true, kSamePathAlways);
    }
    const qint64 choice = defaults.integerForKey(kSamePathAnswer);
    if (choice == 0) {
        if (info)
            info->addToUsedAlreadyImported(*container);
        return container;
    }
    if (choice == 2) {
        if (info)
            info->addToSkipped(*container);
        return {};
    }
    const FontContainerPtr reloaded = FontController::sharedController().reloadContainer(container);
    // The filter is applied again because the reloaded container may have another format than the
    // one checked at the start. A failed reload also ends here, with nothing added to the report.
    if (!reloaded || filteredOut(*reloaded, formatFilter, info))
        return {};
    if (info)
        info->addToReimported(*reloaded);
    return reloaded;
}

// Choice 0 keeps the library's container, 1 points it to the new file, 2 skips, and any other
// value imports the new file as a duplicate.
FontContainerPtr ImportAlertController::runForSameFont(const FontContainerPtr &container,
                                                       const QString &newPath,
                                                       const QString &copyDestination,
                                                       const FontFormatFilter *formatFilter,
                                                       FontImportReportInfo *info)
{
    if (!container || filteredOut(*container, formatFilter, info))
        return {};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    int choice = int(defaults.integerForKey(kSameFontAnswer));
    // A font of a system folder is never replaced by another file.
    bool forced = false;
    const bool replaceAllowed = !container->isInSystemFolder();
    // A stored "replace" falls back to keeping the library's font, even when no question is asked.
    // The flag remembers that this was forced, so that the stored answer can be preserved.
    if (!replaceAllowed && choice == 1) {
        choice = 0;
        forced = true;
    }
    if (!defaults.boolForKey(kSameFontThisImport) && !defaults.boolForKey(kSameFontAlways)) {
        std::lock_guard guard(questionLock());
        Prompt::ImportQuestion question;
        question.kind = Prompt::ImportQuestionKind::SameFont;
        question.libraryPath = container->path();
        question.newPath = newPath;
        question.title = container->title();
        question.preselected = choice;
        question.replaceAllowed = replaceAllowed;
        _waitForUseraction = true;
        const Prompt::ImportAnswer answer = Prompt::current().importQuestion(question);
        _waitForUseraction = false;
        // An answer outside 0 to 3, or a replacement that is not allowed, leaves the preselected
        // choice in force.
        if (answer.choice >= 0 && answer.choice <= 3 && (replaceAllowed || answer.choice != 1))
            choice = answer.choice;
        if (answer.forThisImport)
            defaults.setBool(true, kSameFontThisImport);
        if (answer.always)
            defaults.setBool(true, kSameFontAlways);
        // After a forced fallback a one-time answer is not stored. With 1 stored and a system
        // font, picking 2 skips this font but leaves 1 for the next one. If the user asks for the
        // answer to be reused, it is stored, since later fonts will read it.
        if (!forced || answer.forThisImport || answer.always)
            defaults.setInteger(choice, kSameFontAnswer);
    }
    switch (choice) {
    case 0:
        if (info)
            info->addToUsedAlreadyImported(*container);
        return container;
    case 1:
        // With a copy destination the new file is not taken over at newPath; the container is
        // handed to the file manager with that destination instead.
        if (!copyDestination.isEmpty())
            FileManager::putContainerIntoAppSupport(container, copyDestination);
        else
            container->updatePathTo(newPath);
        // The container object stays the same when its file is replaced, so its import date has to
        // be renewed explicitly.
        container->_refreshImportDate();
        if (info)
            info->addToReimported(*container);
        return container;
    case 2:
        if (info)
            info->addToSkipped(*container);
        return {};
    default: {
        // The new file becomes a container of its own beside the existing one. Its format can
        // differ from the existing container's, so it passes through the filter separately before
        // it is counted.
        const FontContainerPtr duplicate = FontController::sharedController().containerForFontAtPath(
            newPath, nullptr, copyDestination, true, nullptr, nullptr);
        if (!duplicate || filteredOut(*duplicate, formatFilter, info))
            return {};
        if (info)
            info->addToImportedAsDuplicate(*duplicate);
        return duplicate;
    }
    }
}
