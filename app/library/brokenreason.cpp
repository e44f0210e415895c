/*
 * Turns stored broken flags and missing files into sentences for the user. A stored number is
 * first reduced to a known reason, and the reason then gets its text, with the file's format
 * deciding where the reason is unknown. The checks for a face, a file and a grouping row ask the
 * caller's `exists` about paths and gather lines in a FontProblem, which stays empty when nothing
 * is wrong. A grouping row is judged through its faces, one by one.
 */
#include "library/brokenreason.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "fontfile/fontformatfilter.h"
#include "fontfile/purefont.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/fontbasecontainer.h"

#include <QFileInfo>

quint8 brokenReasonFromStored(qint64 stored)
{
    // The switch sees only the low byte, so a larger number can land on a known reason: 256
    // narrows to 0. The tests against `stored` itself turn such larger numbers into Unknown.
    switch (BrokenReason(quint8(stored))) {
    case BrokenReason::None:
        return stored == 0 ? 0 : quint8(BrokenReason::Unknown);
    case BrokenReason::TablesPastEnd:
    case BrokenReason::PrinterFileMissing:
    case BrokenReason::PrinterFileUnreadable:
        return stored > 0xff ? quint8(BrokenReason::Unknown) : quint8(stored);
    case BrokenReason::Unknown:
        break;
    }
    return quint8(BrokenReason::Unknown);
}

QString brokenReasonText(quint8 reason, int format, const QString &printerFile)
{
    BrokenReason why = BrokenReason(reason);
    // Older libraries kept no reason: the reader then marked only cut files and the missing
    // outlines of Mac PostScript families.
    if (why == BrokenReason::Unknown)
        why = format == kFormatPostScriptMac ? BrokenReason::PrinterFileMissing : BrokenReason::TablesPastEnd;
    // Unknown was replaced above, so of the listed reasons only None comes out empty here. A
    // number outside the enumeration matches no case and ends empty as well.
    switch (why) {
    case BrokenReason::None:
    case BrokenReason::Unknown:
        return {};
    case BrokenReason::TablesPastEnd:
        return localizedString("The file ends before the tables it lists: it was cut short, perhaps by an "
                               "interrupted download or copy.");
    case BrokenReason::PrinterFileMissing:
        return printerFile.isEmpty()
                   ? localizedString("The printer-font file with the outlines is missing beside the suitcase.")
                   : fillPlaceholders(localizedString("The printer-font file \"%@\" is missing beside the suitcase."),
                                      {printerFile});
    case BrokenReason::PrinterFileUnreadable:
        return printerFile.isEmpty()
                   ? localizedString("The printer-font file holds no PostScript outlines.")
                   : fillPlaceholders(localizedString("The printer-font file \"%@\" holds no PostScript outlines."),
                                      {printerFile});
    }
    return {};
}

QString missingFileText(const QString &path)
{
    return fillPlaceholders(localizedString("The file is missing: %@"), {path});
}

bool fileExistsOnDisk(const QString &path) { return QFileInfo::exists(path); }

FontProblem problemOfFace(const Font &face, const FileExists &exists)
{
    FontProblem problem;
    const FontContainerPtr owner = face.container();
    // A face without a container, or with one on a server, counts as having no problem, and
    // `exists` is not asked about it.
    if (!owner || owner->isOnServer())
        return problem;
    // A missing file is reported alone: the stored reason describes contents that are no longer
    // there to look at.
    if (!exists(owner->path())) {
        problem.fileMissing = true;
        problem.lines.append(missingFileText(owner->path()));
        return problem;
    }
    const bool macPostScript = owner->formatType() == kFormatPostScriptMac;
    // The stored flag goes before the disk check, so a face gives one line at most. For Mac
    // PostScript the face's own path is asked too, as its outlines can be missing while the
    // suitcase is there.
    if (face._isBroken())
        problem.lines.append(brokenReasonText(face.brokenReason(), owner->formatType(), face.fileName()));
    else if (macPostScript && !exists(face.path()))
        problem.lines.append(brokenReasonText(quint8(BrokenReason::PrinterFileMissing), owner->formatType(),
                                              face.fileName()));
    return problem;
}

FontProblem problemOfContainer(const FontContainer &container, const FileExists &exists)
{
    FontProblem problem;
    if (container.isOnServer())
        return problem;
    if (!exists(container.path())) {
        problem.fileMissing = true;
        problem.lines.append(missingFileText(container.path()));
        return problem;
    }
    if (container.formatType() == kFormatPostScriptMac) {
        // The suitcase being there says nothing of the outline files, so each face is looked at:
        // three faces with theirs missing give three lines.
        for (const FontPtr &face : container.fonts())
            if (face->_isBroken() || !exists(face->path()))
                problem.lines.append(brokenReasonText(
                    face->_isBroken() ? face->brokenReason() : quint8(BrokenReason::PrinterFileMissing),
                    container.formatType(), face->fileName()));
        // The container's own reason is used only when no face gave a line. It comes without a
        // file name, so the text stays general.
        if (problem.lines.isEmpty() && container._isBrokenValue())
            problem.lines.append(brokenReasonText(container.brokenReason(), container.formatType()));
    } else if (container._isBrokenValue()) {
        problem.lines.append(brokenReasonText(container.brokenReason(), container.formatType()));
    }
    return problem;
}

FontProblem problemOfObject(const LibraryObject &object, const FileExists &exists)
{
    if (object.type() == FontObjectTypeFace)
        return problemOfFace(static_cast<const Font &>(object), exists);
    if (object.type() == FontObjectTypeContainer)
        return problemOfContainer(static_cast<const FontContainer &>(object), exists);
    // A family or OpenType group: what is wrong with each face that is not sound, by name.
    constexpr int kMostFaces = 6;
    FontProblem problem;
    int told = 0;
    int more = 0;
    // The loop runs on past the sixth faulty face, because fileMissing and the count of the rest
    // must cover them all. With eight faulty faces, six are named and the last line says "and 2
    // more".
    for (const FontPtr &face : static_cast<const FontBaseContainer &>(object).fonts()) {
        const FontProblem ofFace = problemOfFace(*face, exists);
        if (ofFace.isEmpty())
            continue;
        problem.fileMissing = problem.fileMissing || ofFace.fileMissing;
        if (told++ < kMostFaces)
            problem.lines.append(face->fullName() + QStringLiteral(": ") + ofFace.lines.join(QLatin1Char(' ')));
        else
            ++more;
    }
    if (more > 0)
        problem.lines.append(localizedString("and %1 more").arg(more));
    return problem;
}
