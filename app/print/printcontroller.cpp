#include "print/printcontroller.h"

#include <QCoreApplication>

using namespace PrintConfig;

PrintController::PrintController(std::shared_ptr<PrinterProvider> provider)
    : m_pageSetup(std::move(provider))
{
    m_configuration = builtInTemplates().first().second;
}

QString PrintController::fontbookTitle()
{
    return QCoreApplication::translate("Print", "Typeface Catalog");
}

QList<std::pair<QString, Configuration>> PrintController::builtInTemplates()
{
    Component info = defaultComponent(Information);
    info.insert(QStringLiteral("infos"), QVariantList{QStringLiteral("Name"), QStringLiteral("Format"),
                                                      QStringLiteral("Version"), QStringLiteral("Designer"),
                                                      QStringLiteral("Copyright")});
    info.insert(QStringLiteral("followingInfos"), QVariantList{QStringLiteral("Name")});
    Component characters = defaultComponent(Characters);
    characters.insert(QStringLiteral("selectedUnicodeRanges"),
                      QVariantList{QStringLiteral("{0, 1114111}")});
    characters.insert(QStringLiteral("showUnicode"), qint64(1));
    auto rows = [](std::initializer_list<Component> components) {
        Configuration configuration;
        for (const Component &component : components)
            configuration.append(QVariant(Row{component}));
        return normalized(configuration);
    };
    return {
        {QCoreApplication::translate("Print", "Specimen"),
         rows({info, defaultComponent(Waterfall), defaultComponent(CustomText)})},
        {QCoreApplication::translate("Print", "Character Set"), rows({info, characters})},
        {fontbookTitle(), fontbookDefault()},
    };
}

void PrintController::setFaces(const QList<PrintFacePtr> &faces)
{
    m_faces = faces;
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
    if (!forPrinting && m_previewFace >= 0 && m_previewFace < m_faces.size())
        faces = {m_faces.at(m_previewFace)};
    return PrintLayout::paginate(m_configuration, faces, m_pageSetup.geometry());
}
