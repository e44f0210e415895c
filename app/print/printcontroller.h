#pragma once

// What the print window shows and prints: the faces, the current template, the page setup
// and the pages laid out from them.

#include "print/pagesetup.h"
#include "print/printconfiguration.h"
#include "print/printlayout.h"

#include <QList>
#include <QStringList>

class PrintController
{
public:
    explicit PrintController(std::shared_ptr<PrinterProvider> provider);

    // The templates that come with the program: title → configuration (the font book aside).
    static QList<std::pair<QString, PrintConfig::Configuration>> builtInTemplates();
    static QString fontbookTitle();

    void setFaces(const QList<PrintFacePtr> &faces);
    const QList<PrintFacePtr> &faces() const { return m_faces; }
    void setConfiguration(const PrintConfig::Configuration &configuration);
    const PrintConfig::Configuration &configuration() const { return m_configuration; }
    // -1 previews every face, else the face of the index.
    void setPreviewFace(int index) { m_previewFace = index; }
    int previewFace() const { return m_previewFace; }
    PageSetup &pageSetup() { return m_pageSetup; }

    // Lays the pages out anew: for the preview the chosen face, for printing all faces.
    PrintLayout::Pagination paginate(bool forPrinting) const;

private:
    QList<PrintFacePtr> m_faces;
    PrintConfig::Configuration m_configuration;
    int m_previewFace = -1;
    PageSetup m_pageSetup;
};
