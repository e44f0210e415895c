/*
 * Keeps the choices of the import panel in the user defaults and turns them into destination cells
 * and a format filter. Each format box is one boolean key, and the two key tables tie the keys to
 * format numbers, so both tabs describe the same twelve formats at different grain. No state is
 * held here: each call reads the defaults again, so a changed box has to be stored before
 * formatSelectionChanged, canImport or formatFilter is called.
 */
#include "activation/importpaneloptions.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"

namespace ImportPanelOptions {

namespace {

// Holds the index of the chosen destination cell, in the order of Destinations::titles.
const QString kImportType = QStringLiteral("importType");

// A format nobody has switched yet is imported.
bool isOn(const char *key)
{
    // The raw value is read because a missing key must be told apart from a stored false: the
    // first means on, the second off.
    const QVariant value = UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(key));
    return !value.isValid() || value.toBool();
}

void setOn(const char *key, bool on)
{
    UserDefaults::standardUserDefaults().setBool(on, QString::fromLatin1(key));
}

bool isServerType(int type)
{
    return type == 101 || type == 110 || type == 111 || type == 112 || type == 120 || type == 121
           || type == 122;
}

} // namespace

const QList<FormatKey> &basicKeys()
{
    static const QList<FormatKey> keys = {
        {"fontImportDialogBasicTT", {1, 5, 6, 7, 8}},
        {"fontImportDialogBasicOT", {3, 4}},
        {"fontImportDialogBasicPS", {2, 9}},
        {"fontImportDialogBasicWeb", {10, 11, 12}},
    };
    return keys;
}

// Each entry carries exactly one format, and formatSelectionChanged relies on that by looking at
// the first one alone. A format added here also has to be listed in a basic group, or the tabs
// fall out of step.
const QList<FormatKey> &advancedKeys()
{
    static const QList<FormatKey> keys = {
        {"fontImportDialogAdvancedTT_MAC", {1}},   {"fontImportDialogAdvancedTT_PC", {5}},
        {"fontImportDialogAdvancedDFS", {6}},      {"fontImportDialogAdvancedAAT", {7}},
        {"fontImportDialogAdvancedTTC", {8}},      {"fontImportDialogAdvancedOT_PS", {3}},
        {"fontImportDialogAdvancedOT_TT", {4}},    {"fontImportDialogAdvancedPS", {2}},
        {"fontImportDialogAdvancedPSWin", {9}},    {"fontImportDialogAdvancedWEB_WOFF", {10}},
        {"fontImportDialogAdvancedWEB_EOT", {11}}, {"fontImportDialogAdvancedWEB_SVG", {12}},
    };
    return keys;
}

Destinations destinationsForSourceType(int type)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    Destinations cells;
    if (isServerType(type)) {
        cells.titles = {localizedString("Import into Server Font Library"),
                        localizedString("Import into new Server Set"),
                        type == 121 ? localizedString("Import into new Server Set in Selected Server Folder")
                                    : localizedString("Import into Selected Server Set")};
        if (type != 120 && type != 121)
            defaults.setInteger(1, kImportType);
        cells.enabled[2] = type == 120 || type == 121;
        return cells;
    }
    const bool structure = defaults.boolForKey(QStringLiteral("importCreateMultipleFolders"));
    const bool folder = type == 8;
    cells.titles = {localizedString("Import into Font Library"),
                    structure ? localizedString("Import into new Set Structure")
                              : localizedString("Import into new Set"),
                    !folder      ? localizedString("Import into Selected Set")
                    : structure ? localizedString("Import into new Set Structure in Selected Folder")
                                : localizedString("Import into new Set in Selected Folder")};
    cells.enabled[2] = type == 7 || folder;
    // A stored 2 would point at a disabled cell, so it falls back to the library. With type 3
    // selected a stored 2 becomes 0, while a stored 1 stays.
    if (!cells.enabled[2] && defaults.integerForKey(kImportType) == 2)
        defaults.setInteger(0, kImportType);
    return cells;
}

void formatSelectionChanged(bool basicTabVisible)
{
    for (const FormatKey &basic : basicKeys()) {
        // With the advanced tab visible, the group of formats 3 and 4 has count 2: on == 2 stores
        // true, on == 0 stores false, and on == 1 writes nothing.
        int on = 0, count = 0;
        for (const FormatKey &advanced : advancedKeys()) {
            if (!basic.formats.contains(advanced.formats.first()))
                continue;
            ++count;
            if (basicTabVisible)
                setOn(advanced.key, isOn(basic.key));
            else if (isOn(advanced.key))
                ++on;
        }
        // A group keeps its value while its formats are mixed.
        if (!basicTabVisible && (on == 0 || on == count))
            setOn(basic.key, on == count);
    }
}

void setAllFormats(bool on)
{
    for (const QList<FormatKey> *keys : {&basicKeys(), &advancedKeys()})
        for (const FormatKey &key : *keys)
            setOn(key.key, on);
}

bool canImport(bool basicTabVisible)
{
    for (const FormatKey &key : basicTabVisible ? basicKeys() : advancedKeys())
        if (isOn(key.key))
            return true;
    return false;
}

FontFormatFilter formatFilter(bool basicTabVisible)
{
    FontFormatFilter filter = FontFormatFilter::emptyFormatFilter();
    // The flag is inverted because the filter lists what to ignore: if the group with formats 3
    // and 4 is off, both are set to true.
    for (const FormatKey &key : basicTabVisible ? basicKeys() : advancedKeys())
        for (int format : key.formats)
            filter.setFormat(format, !isOn(key.key));
    return filter;
}

} // namespace ImportPanelOptions
