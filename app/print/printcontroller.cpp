/*
 * Holds the faces, one template and the page setup, and hands them to PrintLayout::paginate
 * whenever pages are asked for. No laid-out pages are kept, so a changed setting takes effect at
 * the next call. For a print job printerPageLayout goes to the printer first, and
 * paginateForPrinter takes back the layout chosen in the dialog.
 */
#include "print/printcontroller.h"

#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageSize>

using namespace PrintConfig;

PrintController::PrintController(std::shared_ptr<PrinterProvider> provider, UserDefaults *defaults)
    : m_pageSetup(std::move(provider), defaults)
{
    const auto templates = builtInTemplates();
    m_configuration = templates.isEmpty() ? fontbookDefault() : templates.first().second;
}

QString PrintController::fontbookTitle()
{
    return QCoreApplication::translate("Print", "Typeface Catalog");
}

QString PrintController::jobTitle()
{
    return QCoreApplication::translate("Print", "Typarium Fontbook");
}

// The list is built at the first call and then kept, with the titles in the language active at
// that moment; if the file cannot be opened, it stays empty for the rest of the run.
QList<std::pair<QString, Configuration>> PrintController::builtInTemplates()
{
    // "PrintConfigurations.plist": an array of {"title", "configuration"}; entries without a
    // title or rows are passed over.
    static const QList<std::pair<QString, Configuration>> templates = [] {
        QList<std::pair<QString, Configuration>> list;
        QFile file(Paths::resourcePath(QStringLiteral("PrintConfigurations.plist")));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("The built-in print templates are missing");
            return list;
        }
        for (const QVariant &entry : UserDefaults::propertyListFromData(file.readAll()).toList()) {
            const QVariantMap map = entry.toMap();
            const QString title = map.value(QStringLiteral("title")).toString();
            bool ok = false;
            // Sanitizing has to come first, because normalized() examines only the types and the
            // outer rows. Image paths are kept, as this file is the program's own resource.
            const Configuration configuration = sanitized(map.value(QStringLiteral("configuration")), false, &ok);
            if (!title.isEmpty() && ok && !configuration.isEmpty())
                list.append({QCoreApplication::translate("LocalizableSpecial", title.toUtf8().constData()),
                             normalized(configuration)});
        }
        return list;
    }();
    return templates;
}

void PrintController::setFaces(const QList<PrintFacePtr> &faces)
{
    m_faces = faces;
    // With 3 new faces an index of 5 falls back to -1; an index of 2 stays and now means the third
    // face of the new list.
    if (m_previewFace >= m_faces.size())
        m_previewFace = -1;
}

void PrintController::setConfiguration(const Configuration &configuration)
{
    m_configuration = normalized(configuration);
}

PrintLayout::Pagination PrintController::paginate(bool forPrinting) const
{
    QList<PrintFacePtr> faces = m_faces;
    // setPreviewFace stores its index unchecked, so the range is tested here before at().
    if (!forPrinting && m_previewFace >= 0 && m_previewFace < m_faces.size())
        faces = {m_faces.at(m_previewFace)};
    return PrintLayout::paginate(m_configuration, faces, m_pageSetup.geometry());
}

QPageLayout PrintController::printerPageLayout() const
{
    return PrintLayout::pageLayout(m_pageSetup.geometry());
}

PrintLayout::Pagination PrintController::paginateForPrinter(const QPageLayout &chosen)
{
    QPageLayout points = chosen;
    points.setUnits(QPageLayout::Point);
    const QSizeF portrait = points.pageSize().size(QPageSize::Point);
    const QString name = points.pageSize().name();
    // A QPageSize does not turn with its layout, so landscape is passed separately. The page setup
    // takes the paper before its margins and geometry are read below.
    m_pageSetup.takePaper(name, portrait, chosen.orientation() == QPageLayout::Landscape);
    PrintLayout::PageGeometry geometry = PrintLayout::geometryForLayout(chosen, m_pageSetup.margins());
    if (geometry.customPaperName.isEmpty())
        geometry.customPaperName = m_pageSetup.geometry().customPaperName;
    return PrintLayout::paginate(m_configuration, m_faces, geometry);
}
