#pragma once

#include "inspect/charactermap.h"
#include "inspect/infowindowmanager.h"
#include "inspect/infowindowstate.h"
#include "inspect/kerningpairs.h"
#include "inspect/waterfallsizes.h"

#include <QWidget>

class CharacterGridView;
class InformationPanel;
class KerningPairView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class KerningMatrixView;
class KerningGlyphModel;
class EnlargedGlyphView;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TextPreviewView;
class UserDefaults;

// One font information window: a face of its list at a time, on the summary, characters,
// detailed preview and kerning tabs.
class InfoWindow : public QWidget, public InfoWindowHandle
{
    Q_OBJECT
public:
    InfoWindow(UserDefaults &defaults, InfoWindowManager *manager, const QRect &frame,
               QWidget *parent = nullptr);
    ~InfoWindow() override;
    // Makes information windows for the manager.
    static InfoWindowManager::WindowFactory factory(UserDefaults &defaults);

    // InfoWindowHandle.
    void showFonts(const FontList &fonts, const QString &tab, int startIndex) override;
    void raiseWindow() override;
    FontPtr currentFont() const override { return m_state.currentFont(); }
    QRect windowFrame() const override { return geometry(); }
    void didDownloadServerFont(const FontContainerPtr &container) override;

    const InfoWindowState &state() const { return m_state; }
    void nextFont();
    void previousFont();
    void selectTab(const QString &tab);
    void setPreviewSize(double size);
    double previewSize() const;

    InformationPanel *summaryPanel() const { return m_summary; }
    const CharacterMapModel &characterMap() const { return m_characterMap; }
    CharacterGridView *characterGrid() const { return m_grid; }
    TextPreviewView *preview() const { return m_preview; }
    const KerningPairList &kerningPairs() const { return m_kerning; }
    KerningPairView *kerningView() const { return m_kerningView; }
    QLineEdit *kerningFilter() const { return m_kerningFilter; }
    QLabel *characterHtmlField() const { return m_characterHtml; }
    QLabel *characterNameField() const { return m_characterName; }
    WaterfallSizes &waterfallSizes() { return m_waterfall; }
    QComboBox *fontPopUp() const { return m_fontPopUp; }
    QTabWidget *tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildSummaryTab();
    QWidget *buildCharactersTab();
    QWidget *buildPreviewTab();
    QWidget *buildKerningTab();
    void showCurrentFont(bool raise);
    void prepareCharactersAndKerning();
    void rebuildPreview();
    void showKerningPair(int listedRow);
    void saveFrame();

    UserDefaults &m_defaults;
    InfoWindowManager *m_manager;
    InfoWindowState m_state;
    WaterfallSizes m_waterfall;
    bool m_prepared = false;

    QToolButton *m_prev;
    QToolButton *m_next;
    QComboBox *m_fontPopUp;
    QCheckBox *m_keepFront;
    QTabWidget *m_tabs;
    InformationPanel *m_summary;
    CharacterMapModel m_characterMap;
    CharacterGridView *m_grid;
    QLabel *m_characterName;
    QLabel *m_characterHtml;
    TextPreviewView *m_preview;
    QComboBox *m_previewMode;
    QSpinBox *m_previewSize;
    QLineEdit *m_previewText;
    KerningPairList m_kerning;
    QLineEdit *m_kerningFilter;
    KerningMatrixView *m_kerningTable;
    KerningMatrixView *m_kerningRight;
    KerningGlyphModel *m_kerningModel;
    KerningGlyphModel *m_kerningRightModel;
    EnlargedGlyphView *m_enlarged;
    QLabel *m_kerningCount;
    KerningPairView *m_kerningView;
};
