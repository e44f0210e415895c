#include "print/pagesetup.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPageSize>

#include <algorithm>

PrinterProvider::~PrinterProvider() = default;

QList<PaperEntry> genericPapers()
{
    QList<PaperEntry> papers;
    const QPageSize::PageSizeId ids[] = {QPageSize::A3, QPageSize::A4, QPageSize::A5,
                                         QPageSize::B5, QPageSize::Letter, QPageSize::Legal,
                                         QPageSize::Tabloid, QPageSize::Executive};
    for (QPageSize::PageSizeId id : ids) {
        const QPageSize size(id);
        papers.append(PaperEntry{size.name(), size.key(), size.size(QPageSize::Point), {}});
    }
    return papers;
}

PageSetup::PageSetup(std::shared_ptr<PrinterProvider> provider)
    : m_provider(std::move(provider))
{
    const QStringList titles = printerTitles();
    const QString preferred = m_provider ? m_provider->defaultPrinter() : QString();
    selectPrinter(titles.contains(preferred) ? preferred : anyPrinterTitle());
}

QString PageSetup::anyPrinterTitle()
{
    return QCoreApplication::translate("Print", "Any Printer");
}

QStringList PageSetup::printerTitles() const
{
    QStringList titles{anyPrinterTitle()};
    if (m_provider)
        for (const QString &printer : m_provider->printers())
            if (!printer.isEmpty() && printer != anyPrinterTitle() && !m_provider->papers(printer).isEmpty())
                titles.append(printer);
    return titles;
}

void PageSetup::selectPrinter(const QString &title)
{
    const QString previousPaper = m_paperIndex >= 0 ? m_papers.at(m_paperIndex).name : QString();
    QList<PaperEntry> papers = title == anyPrinterTitle() || !m_provider ? genericPapers() : m_provider->papers(title);
    if (papers.isEmpty()) {
        papers = genericPapers();
        m_printer = anyPrinterTitle();
    } else {
        m_printer = title;
    }
    m_papers = papers;
    auto indexOf = [&](auto predicate) {
        const auto it = std::find_if(m_papers.cbegin(), m_papers.cend(), predicate);
        return it == m_papers.cend() ? -1 : int(it - m_papers.cbegin());
    };
    const QString last = m_lastPaperForPrinter.value(m_printer);
    const QString defaultId = m_provider ? m_provider->defaultPaperIdentifier() : QString();
    int index = indexOf([&](const PaperEntry &p) { return !last.isEmpty() && p.name == last; });
    if (index < 0)
        index = indexOf([&](const PaperEntry &p) { return !previousPaper.isEmpty() && p.name == previousPaper; });
    if (index < 0)
        index = indexOf([&](const PaperEntry &p) { return !defaultId.isEmpty() && p.identifier == defaultId; });
    if (index < 0)
        index = indexOf([](const PaperEntry &p) { return p.identifier == QLatin1String("A4"); });
    m_paperIndex = std::max(index, 0);
}

void PageSetup::selectPaper(int index)
{
    if (index < 0 || index >= m_papers.size())
        return;
    m_paperIndex = index;
    m_lastPaperForPrinter.insert(m_printer, m_papers.at(index).name);
}

void PageSetup::setLandscape(bool landscape)
{
    m_landscape = landscape;
}

void PageSetup::setMargins(const QMarginsF &margins)
{
    m_wanted = QMarginsF(std::max(0.0, margins.left()), std::max(0.0, margins.top()),
                         std::max(0.0, margins.right()), std::max(0.0, margins.bottom()));
}

QSizeF PageSetup::paperSize() const
{
    if (m_paperIndex < 0)
        return {};
    const QSizeF size = m_papers.at(m_paperIndex).size;
    return m_landscape ? size.transposed() : size;
}

QMarginsF PageSetup::paperMargins() const
{
    if (m_paperIndex < 0)
        return {};
    const QMarginsF m = m_papers.at(m_paperIndex).margins;
    // Turned a quarter: the left border becomes the top.
    return m_landscape ? QMarginsF(m.bottom(), m.left(), m.top(), m.right()) : m;
}

QMarginsF PageSetup::margins() const
{
    const QMarginsF border = paperMargins();
    return QMarginsF(std::max(m_wanted.left(), border.left()), std::max(m_wanted.top(), border.top()),
                     std::max(m_wanted.right(), border.right()), std::max(m_wanted.bottom(), border.bottom()));
}

QString PageSetup::unitText()
{
    return QLocale().measurementSystem() == QLocale::MetricSystem
               ? QStringLiteral("cm")
               : QCoreApplication::translate("Print", "in");
}

double PageSetup::pointsToDisplay(double points)
{
    const double factor = QLocale().measurementSystem() == QLocale::MetricSystem ? 2.54 : 1.0;
    return points * factor / 72;
}

double PageSetup::displayToPoints(double value)
{
    const double factor = QLocale().measurementSystem() == QLocale::MetricSystem ? 2.54 : 1.0;
    return value * 72 / factor;
}
