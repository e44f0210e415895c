/*
 * Holds the working copy behind creating or editing an application set: a title, a list of
 * programs and a chooser of programs to add. runWithSourceItem fills the copy, the add and remove
 * methods change nothing but that copy, and save checks it before it writes to the FontSet and
 * refreshes SourcesController. Whether m_currentSet is null decides between creating a set and
 * changing one. The list of running programs is separate from this copy and carries over from one
 * opening to the next.
 */
#include "browser/applicationseteditor.h"

#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "browser/sourcescontroller.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kOwnDesktopId = QStringLiteral("com.velmora.Typarium");

// The title is what the chooser shows; name and extension are what FileManager::applicationsNamed
// is asked for.
struct ApplicationType
{
    const char *title;
    const char *name;
    const char *extension;
};

// Chooser tags 1 to 6.
constexpr ApplicationType kTypes[] = {
    {"InCopy", "InCopy", "indd"},           {"InDesign", "InDesign", "indd"},
    {"Illustrator", "Illustrator", "ai"},   {"Word", "Word", "doc"},
    {"Writer", "Writer", "odt"},            {"Scribus", "Scribus", "sla"},
};

// The path must end in ".desktop", because the last 8 characters are cut off to get the id:
// "writer.desktop" gives "writer".
bool readEntry(const QString &path, Workspace::DesktopEntry *entry)
{
    QString id = QFileInfo(path).fileName();
    id.chop(8);
    return Workspace::readDesktopEntry(path, id, entry);
}

// An empty result means that no entry has this id, and callers test for it before reading the
// entry.
QString desktopEntryPathForId(const QString &id)
{
    for (const Workspace::DesktopEntry &entry : Workspace::desktopEntries())
        if (entry.id == id)
            return entry.path;
    return {};
}

QList<FontSet::Ptr> applicationSets(const SourcesController &sources)
{
    QList<FontSet::Ptr> sets;
    for (const SourceItemPtr &child : sources.applicationRootSet()->subSets())
        if (const auto set = std::dynamic_pointer_cast<FontSet>(child))
            sets.append(set);
    return sets;
}

// Case is ignored, so "Print" and "print" clash. `except` keeps a set that is being renamed from
// clashing with itself.
bool titleTaken(const SourceItem &parent, const QString &title, const SourceItem *except = nullptr)
{
    for (const SourceItemPtr &child : parent.subSets())
        if (child && child.get() != except
            && child->title().compare(title, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

ApplicationSetEditor::ApplicationSetEditor(SourcesController *sources, QObject *parent)
    : QObject(parent), m_sources(sources)
{
}

ApplicationSetEditor::~ApplicationSetEditor() = default;

// --- Opening ---

void ApplicationSetEditor::runWithSourceItem(const FontSet::Ptr &set)
{
    // An item of another type is treated like null, so the editor then opens for a new set.
    m_currentSet = set && set->type() == SourceItemTypeApplicationSet ? set : nullptr;
    m_applications.clear();
    if (m_currentSet) {
        m_title = m_currentSet->title();
        const QStringList paths = m_currentSet->applicationPaths();
        for (const QString &path : paths)
            addApplicationPaths({path});
        // Programs since removed from the machine stay listed, so saving does not drop them.
        for (const QString &path : paths)
            if (std::none_of(m_applications.cbegin(), m_applications.cend(),
                             [&path](const Application &a) { return a.path == path; }))
                m_applications.append({path, QFileInfo(path).path(),
                                       FontSet::appDisplayNameAtPath(path)});
    } else {
        const QString base = localizedString("New Application Set");
        m_title = base;
        // Counting starts at 2, so the titles tried are "New Application Set", "New Application
        // Set 2", "New Application Set 3" and so on until one is free.
        for (int counter = 2; titleTaken(*m_sources->applicationRootSet(), m_title); ++counter)
            m_title = QStringLiteral("%1 %2").arg(base).arg(counter);
    }
    // The state is complete before the signals go out, so a slot that reads the editor sees the
    // new title and list.
    m_open = true;
    emit applicationsChanged();
    emit opened();
}

QString ApplicationSetEditor::saveButtonTitle() const
{
    return isCreating() ? localizedString("Create") : localizedString("Save");
}

// --- Choosing programs ---

QStringList ApplicationSetEditor::applicationPathsForApplicationType(int tag)
{
    // Tags count from 1 while the array counts from 0. Tag 0, carried by "Other..." and the
    // running programs, gives an empty list here.
    if (tag < 1 || tag > int(std::size(kTypes)))
        return {};
    const ApplicationType &type = kTypes[tag - 1];
    return FileManager::applicationsNamed(QString::fromLatin1(type.name),
                                          QString::fromLatin1(type.extension));
}

bool ApplicationSetEditor::isApplicationPath(const QString &path)
{
    // Our own program and its desktop entry are never offered, whatever their case.
    const QFileInfo info(path);
    // The name test looks at the file name alone, so the folders above it do not matter. The
    // comparison with applicationFilePath also catches our program when its file has been renamed.
    if (path.isEmpty() || info.fileName().contains(QLatin1String("typarium"), Qt::CaseInsensitive)
        || info.absoluteFilePath() == QCoreApplication::applicationFilePath())
        return false;
    // A desktop entry has to be readable but needs no executable bit; any other path must be an
    // executable file.
    if (path.endsWith(QLatin1String(".desktop"))) {
        Workspace::DesktopEntry entry;
        return readEntry(path, &entry) && entry.id != kOwnDesktopId;
    }
    return info.isFile() && info.isExecutable();
}

QString ApplicationSetEditor::iconNameForApplicationPath(const QString &path)
{
    Workspace::DesktopEntry entry;
    if (!path.endsWith(QLatin1String(".desktop")) || !readEntry(path, &entry))
        return {};
    // A relative file name is no theme name and no file we could trust to find.
    if (entry.icon.contains(QLatin1Char('/')) && !QFileInfo(entry.icon).isAbsolute())
        return {};
    return entry.icon;
}

bool ApplicationSetEditor::addApplicationPaths(const QStringList &paths)
{
    bool added = false;
    for (const QString &path : paths) {
        // m_applications grows inside this loop, so a path that occurs twice in `paths` is also
        // added just once. Paths are compared as exact text.
        if (!isApplicationPath(path)
            || std::any_of(m_applications.cbegin(), m_applications.cend(),
                           [&path](const Application &a) { return a.path == path; }))
            continue;
        // The name derived from the path is the fallback; a desktop entry replaces it if its own
        // name is not empty.
        Application application{path, QFileInfo(path).path(), FontSet::appDisplayNameAtPath(path)};
        Workspace::DesktopEntry entry;
        if (path.endsWith(QLatin1String(".desktop")) && readEntry(path, &entry)) {
            if (!entry.name.isEmpty())
                application.name = entry.name;
            application.icon = entry.icon;
        }
        m_applications.append(application);
        added = true;
    }
    // A whole batch gives one signal. The result tells callers whether anything was new, which
    // some of them answer with a beep.
    if (added)
        emit applicationsChanged();
    return added;
}

// The position of a row matters, because addApplication rebuilds this list and looks the index up
// in it. "Other..." is row 0 and the types are rows 1 to 6; with running programs present, row 7
// is the separator and the programs start at row 8.
QList<ApplicationSetEditor::ChooserItem> ApplicationSetEditor::chooserItems() const
{
    QList<ChooserItem> items;
    items.append({localizedString("Other..."), 0, QString(), true, false});
    for (int tag = 1; tag <= int(std::size(kTypes)); ++tag)
        items.append({QString::fromLatin1(kTypes[tag - 1].title), tag, QString(),
                      !applicationPathsForApplicationType(tag).isEmpty(), false});
    if (!m_running.isEmpty())
        items.append({QString(), 0, QString(), false, true});
    items += m_running;
    return items;
}

// m_runningPaths mirrors the paths in m_running, so both must change together. The result says
// whether the chooser has a new row, which lets callers signal once.
bool ApplicationSetEditor::addRunning(const QString &path, const QString &title)
{
    if (path.isEmpty() || m_runningPaths.contains(path))
        return false;
    m_runningPaths.insert(path);
    m_running.append({title, 0, path, true, false});
    return true;
}

// Adds to the list without clearing it, so programs that have quit since stay on offer.
// Applications without a readable desktop entry are passed over.
void ApplicationSetEditor::refreshRunningApplications()
{
    bool changed = false;
    for (const Workspace::RunningApplication &app : Workspace::runningApplications()) {
        if (!app.userVisible || app.desktopId == kOwnDesktopId)
            continue;
        const QString entryPath = desktopEntryPathForId(app.desktopId);
        Workspace::DesktopEntry entry;
        if (!entryPath.isEmpty() && readEntry(entryPath, &entry))
            changed = addRunning(entryPath, entry.name) || changed;
    }
    if (changed)
        emit chooserChanged();
}

// Unlike refreshRunningApplications, this falls back to the program's own path when no desktop
// entry can be read.
void ApplicationSetEditor::applicationWillLaunch(const QString &path, const QString &desktopId)
{
    if (desktopId == kOwnDesktopId)
        return;
    QString entryPath = desktopId.isEmpty() ? QString() : desktopEntryPathForId(desktopId);
    Workspace::DesktopEntry entry;
    const bool added = !entryPath.isEmpty() && readEntry(entryPath, &entry)
                           ? addRunning(entryPath, entry.name)
                           : addRunning(path, FontSet::appDisplayNameAtPath(path));
    if (added)
        emit chooserChanged();
}

void ApplicationSetEditor::addApplication(int index)
{
    const QList<ChooserItem> items = chooserItems();
    // Row 0 does nothing here; paths picked in a dialog come in through addFromDialog.
    if (index <= 0 || index >= items.size() || items.at(index).separator)
        return;
    const ChooserItem &item = items.at(index);
    // A type row adds all programs found for it and beeps if none was new. A running program has
    // tag 0 and is added by its path, without a beep.
    if (item.tag > 0) {
        if (!addApplicationPaths(applicationPathsForApplicationType(item.tag)))
            emit beep();
    } else {
        addApplicationPaths({item.path});
    }
    emit applicationsChanged();
}

void ApplicationSetEditor::addFromDialog(const QStringList &paths)
{
    if (!addApplicationPaths(paths))
        emit beep();
}

// Gives no beep; the caller learns from the result whether the drop added anything.
bool ApplicationSetEditor::acceptDrop(const QStringList &paths)
{
    return addApplicationPaths(paths);
}

void ApplicationSetEditor::removeApplications(QList<int> rows)
{
    // Repeated rows have to go, or the second removal would take the neighbour that moved up.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= m_applications.size(); });
    if (rows.isEmpty()) {
        emit beep();
        return;
    }
    // Removal runs from the highest row down so that the remaining indexes stay valid: for rows 1
    // and 3, removing 1 first would move row 3 to 2.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        m_applications.removeAt(*it);
    emit applicationsChanged();
}

void ApplicationSetEditor::generateSetName()
{
    QStringList names;
    // Equal names are listed once, so two programs called "Writer" and one called "Word" give
    // "Writer, Word". Whether the title is free is not tested until save.
    for (const Application &application : std::as_const(m_applications))
        if (!names.contains(application.name))
            names.append(application.name);
    m_title = names.isEmpty() ? localizedString("New Application Set")
                              : names.join(QStringLiteral(", "));
}

// --- Ending ---

QStringList ApplicationSetEditor::distinctPaths() const
{
    QStringList paths;
    for (const Application &application : m_applications)
        if (!paths.contains(application.path))
            paths.append(application.path);
    return paths;
}

// Every check that can fail comes before the set is changed, so a refused save leaves the editor
// open with its entries intact.
bool ApplicationSetEditor::save()
{
    const auto fail = [this](const QString &message) {
        emit warning(message);
        return false;
    };
    if (m_applications.isEmpty())
        return fail(localizedString("No application selected."));
    const QString title = m_title.trimmed();
    if (title.isEmpty())
        return fail(localizedString("The title can't be empty."));
    const QStringList paths = distinctPaths();
    const SpecialSet::Ptr root = m_sources->applicationRootSet();
    // The set being edited is skipped, since it would otherwise match itself when just its title
    // changes. For a new set m_currentSet is null and every set is compared.
    for (const FontSet::Ptr &set : applicationSets(*m_sources))
        if (set != m_currentSet && set->applicationPaths() == paths)
            return fail(localizedString("The Set named \"%1\" contains the same applications.")
                            .arg(set->title()));
    if (m_currentSet) {
        const SourceItem *parent = m_currentSet->parent() ? m_currentSet->parent() : root.get();
        // A change of case alone, such as "print" to "Print", passes without a search; any other
        // new title must be free among the siblings.
        if (title.compare(m_currentSet->title(), Qt::CaseInsensitive) != 0
            && titleTaken(*parent, title, m_currentSet.get()))
            return fail(localizedString("The title for this Application Set is already in use."));
        m_currentSet->setTitle(title);
        root->sort();
    } else {
        if (titleTaken(*root, title))
            return fail(localizedString("The title for this Application Set is already in use."));
        const FontSet::Ptr set = FontSet::applicationSetWithTitle(title);
        if (!set)
            return fail(localizedString("The Application Set could not be stored."));
        root->addSubSet(set);
        // From here on a new set and an edited one take the same path.
        m_currentSet = set;
    }
    m_currentSet->setApplicationPaths(paths);
    // This pointer keeps the set at hand for selectItem, whatever happens to m_currentSet while
    // the data reloads.
    const FontSet::Ptr saved = m_currentSet;
    m_sources->reloadData();
    m_sources->selectItem(saved);
    m_sources->updateInfoArea();
    // Nothing is undone by this call: the set is already written, and cancel just closes the
    // editor.
    cancel();
    return true;
}

// Title and programs are left as they are; the next runWithSourceItem replaces both.
void ApplicationSetEditor::cancel()
{
    m_open = false;
    m_currentSet.reset();
    emit closed();
}
