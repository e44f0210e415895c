#pragma once

// The page setup of the print window: printers and their papers from a provider (so that it
// works without any printer), orientation and margins that never reach into a paper's
// unprintable border.

#include "print/printlayout.h"

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <memory>

struct PaperEntry
{
    QString name;       // shown
    QString identifier; // the printing system's key
    QSizeF size;        // portrait, points
    QMarginsF margins;  // unprintable border, points
};

class PrinterProvider
{
public:
    virtual ~PrinterProvider();
    // Printer names (without the generic printer).
    virtual QStringList printers() const = 0;
    virtual QString defaultPrinter() const = 0;
    virtual QList<PaperEntry> papers(const QString &printer) const = 0;
    virtual QString defaultPaperIdentifier() const = 0;
};

// The papers any printer offers: the standard sizes, without unprintable border.
QList<PaperEntry> genericPapers();

class PageSetup
{
public:
    explicit PageSetup(std::shared_ptr<PrinterProvider> provider);

    // "Any Printer" first, then the provider's printers that have papers.
    QStringList printerTitles() const;
    static QString anyPrinterTitle();
    QString printer() const { return m_printer; }
    QList<PaperEntry> papers() const { return m_papers; }
    int paperIndex() const { return m_paperIndex; }
    bool landscape() const { return m_landscape; }

    // Selecting a printer keeps the paper of the same name, else the one chosen last for
    // that printer, else the default paper, else the first.
    void selectPrinter(const QString &title);
    void selectPaper(int index);
    void setLandscape(bool landscape);
    // The wanted margins; the effective ones are never smaller than the paper's border.
    void setMargins(const QMarginsF &margins);
    QMarginsF margins() const;
    QSizeF paperSize() const; // swapped for landscape
    QMarginsF paperMargins() const; // rotated for landscape
    PrintLayout::PageGeometry geometry() const { return {paperSize(), margins()}; }

    // Lengths shown in centimetres in metric locales, else inches.
    static QString unitText();
    static double pointsToDisplay(double points);
    static double displayToPoints(double value);

private:
    std::shared_ptr<PrinterProvider> m_provider;
    QString m_printer;
    QList<PaperEntry> m_papers;
    int m_paperIndex = -1;
    bool m_landscape = false;
    QMarginsF m_wanted{36, 36, 36, 36};
    QHash<QString, QString> m_lastPaperForPrinter;
};
