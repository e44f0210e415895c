/*
 * Holds the state of a page setup: printer, paper with its optional borderless twin, orientation
 * and margins. selectPrinter() rebuilds the paper list through refreshPapers() and then settles on
 * a paper, mostly through selectPaper(), which also remembers the choice for that printer. Size,
 * border and margins are not stored in turned form but worked out from the current paper and the
 * orientation when asked for. m_paperIndex and m_variant point into m_papers, so whatever replaces
 * the list has to set them again. Provider and preferences may both be null.
 */
#include "print/pagesetup.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace {

// The order left, top, right, bottom must match marginOf(), since the loops over the four edges
// use one index for both.
const char *const kMarginKeys[] = {"print_paperMargin_left", "print_paperMargin_top", "print_paperMargin_right",
                                   "print_paperMargin_bottom"};

double marginOf(const QMarginsF &margins, int edge)
{
    const double values[] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
    return values[edge];
}

QString borderlessSuffix()
{
    return localizedString(" (Borderless)", "LocalizableSpecial");
}

// Less than a point of difference per side counts as equal, so 595.3 by 841.9 matches 595 by 842.
// Orientation matters: both sizes must be portrait.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) < 1 && std::abs(a.height() - b.height()) < 1;
}

} // namespace

PrinterProvider::~PrinterProvider() = default;

QList<PaperEntry> genericPapers()
{
    QList<PaperEntry> papers;
    const QPageSize::PageSizeId ids[] = {QPageSize::A3, QPageSize::A4, QPageSize::A5,
                                         QPageSize::B5, QPageSize::Letter, QPageSize::Legal,
                                         QPageSize::Tabloid, QPageSize::Executive};
    for (QPageSize::PageSizeId id : ids) {
        const QPageSize size(id);
        // The key serves as identifier, which lets selectPrinter() find "A4" among these papers
        // when the default paper is not listed.
        papers.append(PaperEntry(size.name(), size.key(), size.size(QPageSize::Point)));
    }
    return papers;
}

PageSetup::PageSetup(std::shared_ptr<PrinterProvider> provider, UserDefaults *defaults)
    : m_provider(std::move(provider))
    , m_defaults(defaults)
{
    const QStringList titles = printerTitles();
    const QString preferred = m_provider ? m_provider->defaultPrinter() : QString();
    selectPrinter(titles.contains(preferred) ? preferred : anyPrinterTitle());
}

QString PageSetup::anyPrinterTitle()
{
    return QCoreApplication::translate("Print", "Any Printer");
}

// A printer without papers is left out because selectPrinter() would turn it into the generic one,
// and so is one that bears the generic title, since printers are told apart by title alone.
QStringList PageSetup::printerTitles() const
{
    QStringList titles{anyPrinterTitle()};
    if (m_provider)
        for (const QString &printer : m_provider->printers())
            if (!printer.isEmpty() && printer != anyPrinterTitle() && !m_provider->papers(printer).isEmpty())
                titles.append(printer);
    return titles;
}

QString PageSetup::paperNameWithoutBorderless(const QString &name)
{
    const QString suffix = borderlessSuffix();
    return name.endsWith(suffix) ? name.left(name.size() - suffix.size()) : name;
}

// "A4" followed by "A4 (Borderless)" becomes one entry "A4" whose variants are those two. The test
// plain != paper.name limits merging to names that carry the suffix, so two papers with the same
// plain name both stay.
QList<PaperEntry> PageSetup::mergedBorderless(const QList<PaperEntry> &papers)
{
    QList<PaperEntry> merged;
    for (const PaperEntry &paper : papers) {
        const QString plain = paperNameWithoutBorderless(paper.name);
        auto existing = std::find_if(merged.begin(), merged.end(),
                                     [&](const PaperEntry &p) { return plain != paper.name && p.name == plain; });
        if (existing == merged.end()) {
            merged.append(paper);
            continue;
        }
        // Copied without variants before it goes into its own entry's list, so that variants never
        // nest.
        PaperEntry plainEntry = *existing;
        plainEntry.variants.clear();
        if (existing->variants.isEmpty())
            existing->variants.append(plainEntry);
        existing->variants.append(paper);
    }
    return merged;
}

QString PageSetup::customPapersKey()
{
    return QStringLiteral("printCustomPapers");
}

QVariantMap PageSetup::customPaperEntry(const QSizeF &size, const QMarginsF &margins)
{
    return {{QStringLiteral("width"), size.width()},  {QStringLiteral("height"), size.height()},
            {QStringLiteral("top"), margins.top()},   {QStringLiteral("left"), margins.left()},
            {QStringLiteral("right"), margins.right()}, {QStringLiteral("bottom"), margins.bottom()}};
}

PaperEntry PageSetup::customPaper(const QString &name, const QVariantMap &entry)
{
    // Stored by hand or by an older version: anything unreadable counts as 0, and a paper
    // without width or height is no paper.
    auto number = [&](const char *key) {
        // A missing key or unreadable text gives 0, -5 gives 0 and 30000 gives 20000. NaN has to
        // be caught first, because clamp would let it through.
        const double value = entry.value(QLatin1String(key)).toDouble();
        return std::isfinite(value) ? std::clamp(value, 0.0, 20000.0) : 0.0;
    };
    PaperEntry paper(name, name, QSizeF(number("width"), number("height")),
                     QMarginsF(number("left"), number("top"), number("right"), number("bottom")));
    paper.custom = true;
    return paper;
}

QVariantMap PageSetup::customPapers() const
{
    return m_defaults ? m_defaults->dictionaryForKey(customPapersKey()) : QVariantMap();
}

void PageSetup::setCustomPapers(const QVariantMap &papers)
{
    if (!m_defaults)
        return;
    m_defaults->setObject(papers.isEmpty() ? QVariant() : QVariant(papers), customPapersKey());
    // Read before refreshPapers() replaces the list and resets the variant; the name is then
    // looked up again, as adding or deleting a size shifts the indexes. The new sizes must be
    // stored by now, since refreshPapers() reads them back from the preferences.
    const QString chosen = currentPaper().name;
    refreshPapers();
    for (int i = 0; i < m_papers.size(); ++i)
        if (m_papers.at(i).name == chosen)
            m_paperIndex = i;
}

void PageSetup::refreshPapers()
{
    QList<PaperEntry> papers = m_printer == anyPrinterTitle() || !m_provider ? genericPapers()
                                                                             : m_provider->papers(m_printer);
    // Merging comes before the user's sizes are added, so a custom paper whose name ends in the
    // borderless suffix stays an entry of its own.
    papers = mergedBorderless(papers);
    // The user's own sizes, by name with numbers compared by value; broken entries are left out.
    const QVariantMap custom = customPapers();
    QStringList names = custom.keys();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    for (const QString &name : std::as_const(names)) {
        const PaperEntry paper = customPaper(name, custom.value(name).toMap());
        if (!name.isEmpty() && !paper.size.isEmpty())
            papers.append(paper);
    }
    m_papers = papers;
    // Only keeps the index in range: it may now point at another paper, so callers choose again by
    // name or identifier.
    m_paperIndex = m_papers.isEmpty() ? -1 : std::clamp(m_paperIndex, 0, int(m_papers.size()) - 1);
    m_variant = -1;
}

void PageSetup::selectPrinter(const QString &title)
{
    // Taken first, because m_paperIndex refers to the old printer's list.
    const QString previousPaper = m_paperIndex >= 0 ? currentPaper().name : QString();
    m_printer = title == anyPrinterTitle() || !m_provider || m_provider->papers(title).isEmpty() ? anyPrinterTitle()
                                                                                                 : title;
    refreshPapers();
    // The paper chosen last for the printer (or its plain twin), the paper in use, the default.
    const QString last = m_lastPaperForPrinter.value(m_printer);
    const QString defaultId = m_provider ? m_provider->defaultPaperIdentifier() : QString();
    const QStringList names{last, paperNameWithoutBorderless(last), previousPaper};
    // The names are tried in order of preference, each against the whole list. If "A4
    // (Borderless)" was chosen last but is gone, the second name still finds "A4".
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        for (int i = 0; i < m_papers.size(); ++i) {
            const PaperEntry &paper = m_papers.at(i);
            if (paper.name == name) {
                selectPaper(i);
                return;
            }
            for (int v = 0; v < paper.variants.size(); ++v)
                if (paper.variants.at(v).name == name) {
                    selectPaper(i, v);
                    return;
                }
        }
    }
    int index = -1;
    // The first hit stops both loops, so "A4" is tried only when the default identifier is empty
    // or not listed.
    for (const QString &id : {defaultId, QStringLiteral("A4")})
        for (int i = 0; index < 0 && !id.isEmpty() && i < m_papers.size(); ++i)
            if (m_papers.at(i).identifier == id)
                index = i;
    m_paperIndex = std::max(index, 0);
    m_variant = -1;
    readMargins();
}

void PageSetup::selectPaper(int index, int variant)
{
    if (index < 0 || index >= m_papers.size())
        return;
    m_paperIndex = index;
    const PaperEntry &paper = m_papers.at(index);
    // For a paper with two variants, -1 becomes 0, the plain one, and 5 becomes 1. Set before the
    // next line, which records the name of the twin in use and not just that of the merged entry.
    m_variant = paper.variants.isEmpty() ? -1 : std::clamp(variant, 0, int(paper.variants.size()) - 1);
    m_lastPaperForPrinter.insert(m_printer, currentPaper().name);
    readMargins();
}

PaperEntry PageSetup::currentPaper() const
{
    if (m_paperIndex < 0 || m_paperIndex >= m_papers.size())
        return {};
    const PaperEntry &paper = m_papers.at(m_paperIndex);
    return m_variant >= 0 && m_variant < paper.variants.size() ? paper.variants.at(m_variant) : paper;
}

// The wanted margins stay with their edges when the page turns; only the paper's border is
// rotated, in paperMargins().
void PageSetup::setLandscape(bool landscape)
{
    m_landscape = landscape;
    readMargins();
}

void PageSetup::takePaper(const QString &name, const QSizeF &portraitSize, bool landscape)
{
    m_landscape = landscape;
    // When the size already fits, the paper in use is kept, and with it a chosen borderless twin;
    // selecting by size would fall back to the plain one.
    if (!sameSize(currentPaper().size, portraitSize)) {
        int found = -1;
        for (int i = 0; found < 0 && i < m_papers.size(); ++i)
            if (sameSize(m_papers.at(i).size, portraitSize))
                found = i;
        if (found < 0) {
            // Not one of the custom papers: it lasts until refreshPapers() builds the list anew.
            m_papers.append(PaperEntry(name, name, portraitSize));
            found = int(m_papers.size()) - 1;
        }
        selectPaper(found);
    }
    readMargins();
}

void PageSetup::readMargins()
{
    // The margins kept from the last time, never inside this paper's border.
    if (m_defaults) {
        double values[4];
        for (int edge = 0; edge < 4; ++edge) {
            const QVariant value = m_defaults->objectForKey(QLatin1String(kMarginKeys[edge]));
            // An edge without a stored value keeps the margin wanted so far, 36 points at the
            // start. The paper's border plays no part here; margins() applies it.
            values[edge] = value.isValid() ? value.toDouble() : marginOf(m_wanted, edge);
        }
        m_wanted = QMarginsF(std::max(0.0, values[0]), std::max(0.0, values[1]), std::max(0.0, values[2]),
                             std::max(0.0, values[3]));
    }
}

void PageSetup::setMargins(const QMarginsF &margins)
{
    m_wanted = QMarginsF(std::max(0.0, margins.left()), std::max(0.0, margins.top()),
                         std::max(0.0, margins.right()), std::max(0.0, margins.bottom()));
    if (m_defaults) {
        // The effective margins are stored, not the wanted ones: 10 points against a border of 18
        // are kept as 18, and the next readMargins() makes 18 the wanted value.
        const QMarginsF effective = this->margins();
        for (int edge = 0; edge < 4; ++edge)
            m_defaults->setDouble(marginOf(effective, edge), QLatin1String(kMarginKeys[edge]));
    }
}

QSizeF PageSetup::paperSize() const
{
    if (m_paperIndex < 0)
        return {};
    const QSizeF size = currentPaper().size;
    return m_landscape ? size.transposed() : size;
}

// Negative borders count as 0. In landscape a border of left 10, top 20, right 30, bottom 40
// becomes left 20, top 30, right 40, bottom 10.
QMarginsF PageSetup::paperMargins() const
{
    if (m_paperIndex < 0)
        return {};
    QMarginsF m = currentPaper().margins;
    m = QMarginsF(std::max(0.0, m.left()), std::max(0.0, m.top()), std::max(0.0, m.right()), std::max(0.0, m.bottom()));
    // Turned a quarter: the top border becomes the left one, the right one the top.
    return m_landscape ? QMarginsF(m.top(), m.right(), m.bottom(), m.left()) : m;
}

// The larger of wanted margin and border wins on each edge: 36 wanted against a border of 18 gives
// 36, 10 gives 18. m_wanted itself is left alone.
QMarginsF PageSetup::margins() const
{
    const QMarginsF border = paperMargins();
    return QMarginsF(std::max(m_wanted.left(), border.left()), std::max(m_wanted.top(), border.top()),
                     std::max(m_wanted.right(), border.right()), std::max(m_wanted.bottom(), border.bottom()));
}

PrintLayout::PageGeometry PageSetup::geometry() const
{
    PrintLayout::PageGeometry geometry{paperSize(), margins(), {}};
    if (currentPaper().custom)
        geometry.customPaperName = currentPaper().name;
    return geometry;
}

QString PageSetup::unitText()
{
    return QLocale().measurementSystem() == QLocale::MetricSystem
               ? QStringLiteral("cm")
               : QCoreApplication::translate("Print", "in");
}

// A point is 1/72 inch: 36 points show as 1.27 in metric locales and as 0.5 elsewhere. unitText()
// makes the same choice of locale, so number and unit agree.
double PageSetup::pointsToDisplay(double points)
{
    const double factor = QLocale().measurementSystem() == QLocale::MetricSystem ? 2.54 : 1.0;
    return points * factor / 72;
}

// The inverse of pointsToDisplay() as long as the default locale stays the same: 2.54 cm or 1 inch
// gives 72 points.
double PageSetup::displayToPoints(double value)
{
    const double factor = QLocale().measurementSystem() == QLocale::MetricSystem ? 2.54 : 1.0;
    return value * 72 / factor;
}
