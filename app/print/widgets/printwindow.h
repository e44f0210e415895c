#pragma once

#include "print/printcontroller.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QSlider;
class UserDefaults;

namespace PrintConfig {
class TemplateStore;
}

// Printers and papers of the printing system (CUPS through Qt Print Support).
class QtPrinterProvider : public PrinterProvider
{
public:
    QStringList printers() const override;
    QString defaultPrinter() const override;
    QList<PaperEntry> papers(const QString &printer) const override;
    QString defaultPaperIdentifier() const override;
};

// The printed pages one below the other at a zoom.
class PrintPreview : public QWidget
{
    Q_OBJECT
public:
    explicit PrintPreview(QWidget *parent = nullptr);
    void setPagination(std::shared_ptr<const PrintLayout::Pagination> pagination);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    int pageCount() const;
    // The page's rectangle in the widget.
    QRectF pageRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const PrintLayout::Pagination> m_pagination;
    double m_zoom = 0.75;
};

class PrintWindow : public QDialog
{
    Q_OBJECT
public:
    PrintWindow(const QList<PrintFacePtr> &faces, std::shared_ptr<PrinterProvider> provider,
                UserDefaults &defaults, QWidget *parent = nullptr);
    ~PrintWindow() override;

    PrintController &controller() { return m_controller; }
    PrintPreview *preview() const { return m_preview; }
    QComboBox *templateBox() const { return m_templates; }
    QComboBox *printerBox() const { return m_printers; }
    QComboBox *paperBox() const { return m_papers; }
    QComboBox *fontBox() const { return m_fonts; }
    QDoubleSpinBox *marginBox(int edge) const { return m_margins[edge]; } // left, top, right, bottom
    // Writes every page of every face into the PDF file.
    bool saveAsPdf(const QString &path, QString *error = nullptr);

    // Lays the pages out again now.
    void repaginate();

private:
    void fillTemplates();
    void fillPrinters();
    void fillPapers();
    void applyMargins();
    void showMargins();
    void savePdfInteractively();
    void printInteractively();

    PrintController m_controller;
    UserDefaults &m_defaults;
    std::unique_ptr<PrintConfig::TemplateStore> m_store;
    QComboBox *m_templates = nullptr;
    QComboBox *m_fonts = nullptr;
    QComboBox *m_printers = nullptr;
    QComboBox *m_papers = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QLabel *m_paperSize = nullptr;
    QLabel *m_pageCount = nullptr;
    QSlider *m_zoom = nullptr;
    QScrollArea *m_scroll = nullptr;
    PrintPreview *m_preview = nullptr;
    bool m_filling = false;
};
