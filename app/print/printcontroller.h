#pragma once

// What the print window shows and prints: the faces, the current template, the page setup
// and the pages laid out from them.

#include "print/pagesetup.h"
#include "print/printconfiguration.h"
#include "print/printlayout.h"

#include <QList>
#include <QPageLayout>
#include <QStringList>

class UserDefaults;

class PrintController
{
public:
    // The defaults keep the margins and the user's own paper sizes.
    explicit PrintController(std::shared_ptr<PrinterProvider> provider, UserDefaults *defaults = nullptr);

    // The templates that come with the program: title → configuration (the font book aside).
    static QList<std::pair<QString, PrintConfig::Configuration>> builtInTemplates();
    static QString fontbookTitle();
    // The title every print job carries.
    static QString jobTitle();

    void setFaces(const QList<PrintFacePtr> &faces);
    const QList<PrintFacePtr> &faces() const { return m_faces; }
    void setConfiguration(const PrintConfig::Configuration &configuration);
    const PrintConfig::Configuration &configuration() const { return m_configuration; }
    // -1 previews every face, else the face of the index.
    void setPreviewFace(int index) { m_previewFace = index; }
    int previewFace() const { return m_previewFace; }
    PageSetup &pageSetup() { return m_pageSetup; }
    const PageSetup &pageSetup() const { return m_pageSetup; }

    // Lays the pages out anew: for the preview the chosen face, for printing all faces.
    PrintLayout::Pagination paginate(bool forPrinting) const;
    // The page layout a printer is given before its dialog opens: the chosen paper, turned
    // for landscape.
    QPageLayout printerPageLayout() const;
    // After the dialog: the paper and orientation chosen there become the page setup's, and
    // all faces are laid out for them.
    PrintLayout::Pagination paginateForPrinter(const QPageLayout &chosen);

private:
    QList<PrintFacePtr> m_faces;
    PrintConfig::Configuration m_configuration;
    int m_previewFace = -1;
    PageSetup m_pageSetup;
};
