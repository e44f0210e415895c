#pragma once

// The page setup of the print window: printers and their papers from a provider (so that it
// works without any printer), the user's own paper sizes, borderless twins of a paper chosen
// apart, orientation, and margins that never reach into a paper's unprintable border and are
// kept in the preferences.

#include "print/printlayout.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>

class UserDefaults;

struct PaperEntry
{
    PaperEntry() = default;
    PaperEntry(QString name_, QString identifier_, QSizeF size_, QMarginsF margins_ = {})
        : name(std::move(name_)), identifier(std::move(identifier_)), size(size_), margins(margins_)
    {
    }

    QString name;       // shown
    QString identifier; // the printing system's key
    QSizeF size;        // portrait, points
    QMarginsF margins;  // unprintable border, points
    bool custom = false; // one of the user's own sizes
    // A paper that has a borderless twin: the plain paper first, then the borderless one.
    QList<PaperEntry> variants;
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
    // Without defaults the margins are kept in memory only and there are no custom papers.
    explicit PageSetup(std::shared_ptr<PrinterProvider> provider, UserDefaults *defaults = nullptr);

    // "Any Printer" first, then the provider's printers that have papers.
    QStringList printerTitles() const;
    static QString anyPrinterTitle();
    QString printer() const { return m_printer; }
    // The printer's papers (borderless twins merged into their plain paper), then the
    // user's own sizes by name.
    QList<PaperEntry> papers() const { return m_papers; }
    int paperIndex() const { return m_paperIndex; }
    // The twin chosen of a paper with variants; -1 otherwise.
    int paperVariant() const { return m_variant; }
    // The paper in use: the chosen twin where there is one.
    PaperEntry currentPaper() const;
    bool landscape() const { return m_landscape; }

    // Selecting a printer keeps the paper of the same name, else the one chosen last for
    // that printer, else the default paper, else the first.
    void selectPrinter(const QString &title);
    // A variant below 0 takes the plain twin of a paper that has twins.
    void selectPaper(int index, int variant = -1);
    void setLandscape(bool landscape);
    // The wanted margins; the effective ones are never smaller than the paper's border and
    // are what the preferences keep.
    void setMargins(const QMarginsF &margins);
    QMarginsF margins() const;
    QSizeF paperSize() const; // swapped for landscape
    QMarginsF paperMargins() const; // rotated for landscape
    PrintLayout::PageGeometry geometry() const;
    // Takes over the paper and orientation a print dialog chose: the paper of that size
    // when the list has it, else the paper added to the list.
    void takePaper(const QString &name, const QSizeF &portraitSize, bool landscape);

    // The user's own sizes: name → {"width", "height", "top", "left", "right", "bottom"}.
    QVariantMap customPapers() const;
    void setCustomPapers(const QVariantMap &papers);
    static QString customPapersKey();
    // A custom paper as the list keeps it (points).
    static QVariantMap customPaperEntry(const QSizeF &size, const QMarginsF &margins);
    static PaperEntry customPaper(const QString &name, const QVariantMap &entry);
    // Borderless twins merged into the plain paper listed before them; a borderless paper
    // listed first stays on its own.
    static QList<PaperEntry> mergedBorderless(const QList<PaperEntry> &papers);
    static QString paperNameWithoutBorderless(const QString &name);

    // Lengths shown in centimetres in metric locales, else inches.
    static QString unitText();
    static double pointsToDisplay(double points);
    static double displayToPoints(double value);

private:
    void readMargins();
    void refreshPapers();

    std::shared_ptr<PrinterProvider> m_provider;
    UserDefaults *m_defaults = nullptr;
    QString m_printer;
    QList<PaperEntry> m_papers;
    int m_paperIndex = -1;
    int m_variant = -1;
    bool m_landscape = false;
    QMarginsF m_wanted{36, 36, 36, 36};
    QHash<QString, QString> m_lastPaperForPrinter;
};
