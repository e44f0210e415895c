#pragma once

#include "print/pageconfigmodel.h"
#include "print/printcontroller.h"
#include "print/printrun.h"

#include <functional>

#include <QComboBox>
#include <QDialog>
#include <QWidget>

class CharactersEditor;
class CustomTextEditor;
class HeaderFooterEditor;
class InformationEditor;
class PageConfigView;
class PageSelectView;
class PaletteView;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPrinter;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class UserDefaults;
class WaterfallEditor;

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
    std::shared_ptr<const PrintLayout::Pagination> pagination() const { return m_pagination; }
    // A percentage, or the page fitted to the visible area.
    enum ScaleType { Percent = 0, FitPage = -1, FitWidth = -2 };
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setScaleType(int type, double percent = 100);
    int scaleType() const { return m_scaleType; }
    // The area the fitting scales follow (the scroll area's viewport).
    void setVisibleArea(QSize area);
    static double fittedZoom(QSizeF paper, QSizeF area, int type);
    // The content frame and the guides under the header and above the footer.
    void setShowMargins(bool show);
    bool showsMargins() const { return m_showMargins; }
    int pageCount() const;
    // The page's rectangle in the widget.
    QRectF pageRect(int index) const;
    // The page (from 0) at the height y of the widget.
    int pageAt(double y) const;
    QSize sizeHint() const override;

signals:
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refit();

    std::shared_ptr<const PrintLayout::Pagination> m_pagination;
    double m_zoom = 0.75;
    int m_scaleType = Percent;
    QSize m_visibleArea;
    bool m_showMargins = false;
};

// The zoom pop-up: percentages, then the fitting scales, which show the zoom they give.
class ZoomPopUp : public QComboBox
{
    Q_OBJECT
public:
    explicit ZoomPopUp(PrintPreview *preview, QWidget *parent = nullptr);
    // The title as shown: the percentage the preview has while a fitting scale is chosen.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrintPreview *m_preview;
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
    QRadioButton *portraitButton() const { return m_portrait; }
    QRadioButton *landscapeButton() const { return m_landscape; }
    PageConfigView *pageView() const { return m_pageView; }
    PaletteView *palette(int index) const { return m_palettes[index]; } // top, left, right
    QGroupBox *editorBox() const { return m_editorBox; }
    // The editor the box shows now (tests drive it).
    QWidget *currentEditor() const;
    HeaderFooterEditor *headerFooterEditor() const { return m_headerFooterEditor; }
    InformationEditor *informationEditor() const { return m_informationEditor; }
    CharactersEditor *charactersEditor() const { return m_charactersEditor; }
    WaterfallEditor *waterfallEditor() const { return m_waterfallEditor; }
    CustomTextEditor *customTextEditor() const { return m_customTextEditor; }
    QMenu *templateMenu() const { return m_templateMenu; }
    ZoomPopUp *zoomBox() const { return m_zoom; }
    QCheckBox *marginsBox() const { return m_showMargins; }
    PageSelectView *pageSelector() const { return m_pageSelect; }
    QScrollArea *previewScrollArea() const { return m_scroll; }
    // The page (from 0) the preview shows at its top.
    int currentPageIndex() const { return m_pageIndex; }
    // Scrolls the preview to the page and shows it in the page selector.
    void goToPage(int index);
    // Starts a run for library faces: asks whether server faces are to be downloaded first,
    // then prepares the faces behind a progress sheet. False when the user cancels.
    bool printFonts(const FontList &fonts, ServerFontSeam &seam);
    // The templates of a file (opened from the file manager): asks which to take, then
    // imports them.
    void importTemplateFile(const QString &path);
    FacePreparer *preparer() const { return m_preparer; }
    // Writes every page of every face into the PDF file.
    bool saveAsPdf(const QString &path, QString *error = nullptr);
    // Gives the printer the job's title and the chosen paper, turned for landscape.
    void preparePrinter(QPrinter &printer) const;
    // Prints every page of every face on the paper and in the orientation the printer has
    // (which its dialog may have changed); false with a reason when it cannot.
    bool printWith(QPrinter &printer, QString *error = nullptr);

    // Lays the pages out again now.
    void repaginate();
    // After a change of the template: lays the pages out on the next turn of the event loop
    // and remembers the template; `changes` marks an edit by the user.
    void updatePrintModules(bool changes);
    // After a change that moves nothing on the pages: draws the bands again.
    void updateHeaderAndFooter();
    bool isReadOnly() const;
    bool hasUnsavedChanges() const { return m_unsavedChanges; }
    // The title of the user template that is loaded; empty for any other.
    QString selectedTemplateTitle() const { return m_selectedTitle; }

    // The template actions; an error text for the user, empty when done.
    QString saveTemplate();
    QString saveTemplateAs(const QString &title);
    QString renameTemplate(const QString &oldTitle, const QString &newTitle);
    void deleteTemplate(const QString &title);
    QString exportTemplates(const QStringList &titles, const QString &path);
    QString importTemplates(const QString &path, const QStringList &chosen);

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // No notifier for layout changes: the layout is read again whenever the window comes
    // to the front, and the keystroke captions redrawn when it changed.
    void refreshKeyboardLayout();
    enum TemplateTag { UnsavedTag = -1, SeparatorTag = -2, AnchorTag = -3, FontbookTag = -999, BuiltInTag = 1, UserTag = 0 };
    int templateTag(int index) const;
    void loadTemplate(int index);
    void refreshUserTemplates();
    void updateTemplateActions();
    void showEditorFor(PageConfigModel::ComponentPtr component, int type, bool comesAfterHeader);
    void recordChange();
    void storeCurrentConfiguration();
    QString askTemplateName(const QString &title, const QString &initial,
                            const std::function<QString(const QString &)> &apply);
    QStringList askTemplateTitles(const QString &title, const QStringList &titles,
                                  const QSet<QString> &disabled);
    void exportInteractively();
    void importInteractively();
    void fillTemplates();
    void setFaces(const QList<PrintFacePtr> &faces);
    void fillPrinters();
    void fillPapers();
    void openPrinterSettings();
    // The user's own paper sizes, edited in a dialog of their own.
    void manageCustomPapers();
    void applyMargins();
    void showMargins();
    void savePdfInteractively();
    void printInteractively();
    void updatePageState();
    // After the user scrolled: the page now at the top of the preview.
    void followScrolling();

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
    PageSelectView *m_pageSelect = nullptr;
    int m_pageIndex = 0;
    bool m_scrollingToPage = false;
    ZoomPopUp *m_zoom = nullptr;
    QCheckBox *m_showMargins = nullptr;
    QString m_keyboardLayout;
    QScrollArea *m_scroll = nullptr;
    PrintPreview *m_preview = nullptr;
    std::shared_ptr<PrintLayout::Pagination> m_pagination;
    PageConfigView *m_pageView = nullptr;
    PaletteView *m_palettes[3] = {};
    QGroupBox *m_editorBox = nullptr;
    QStackedWidget *m_editors = nullptr;
    HeaderFooterEditor *m_headerFooterEditor = nullptr;
    InformationEditor *m_informationEditor = nullptr;
    CharactersEditor *m_charactersEditor = nullptr;
    WaterfallEditor *m_waterfallEditor = nullptr;
    CustomTextEditor *m_customTextEditor = nullptr;
    QMenu *m_templateMenu = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_exportAction = nullptr;
    QMenu *m_renameMenu = nullptr;
    QMenu *m_deleteMenu = nullptr;
    FacePreparer *m_preparer = nullptr;
    QString m_selectedTitle;
    bool m_unsavedChanges = false;
    bool m_repaginationPending = false;
    bool m_filling = false;
};
