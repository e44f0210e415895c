#pragma once

#include "inspect/charactercollections.h"
#include "inspect/charactermap.h"
#include "inspect/detailedpreviewsettings.h"
#include "inspect/infowindowmanager.h"
#include "inspect/infowindowstate.h"
#include "inspect/kerningpairs.h"
#include "inspect/waterfallsizes.h"
#include "print/textengine.h"

#include <QWidget>

#include <functional>

class AlignmentSegments;
class CharacterGridView;
class ColorWell;
class QButtonGroup;
class QDoubleSpinBox;
class QRadioButton;
class ClassificationOutlines;
class QListWidget;
class OpenTypeFeatureView;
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
class QSlider;
class QSpinBox;
class FontFileInfoWrapper;
class FaceRequest;
class QTabWidget;
class QVBoxLayout;
class QToolButton;
class TextPreviewView;
class UserDefaults;

// One font information window: a face of its list at a time, on the summary, characters,
// detailed preview and kerning tabs.
class InfoWindow : public QWidget, public InfoWindowHandle
{
    Q_OBJECT
public:
    // What the window asks of the main window.
    struct Services
    {
        // The containers go into the temporary set of the source list.
        std::function<void(const FontContainerList &)> addToTemporarySet;
        // A server font not here yet is fetched by its server, then activated.
        std::function<bool(const FontList &)> activateNotDownloaded;
        // A server font about to be shown is fetched when its server lets it come on its own.
        std::function<void(const FontContainerPtr &)> autodownload;
    };

    InfoWindow(UserDefaults &defaults, InfoWindowManager *manager, const QRect &frame,
               QWidget *parent = nullptr, Services services = {});
    ~InfoWindow() override;
    // Makes information windows for the manager.
    static InfoWindowManager::WindowFactory factory(UserDefaults &defaults, Services services = {});
    // The size a window opens at without a frame of its own: wide enough for the summary
    // beside the three classification lists, their titles whole.
    static QSize defaultSize() { return {1100, 660}; }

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
    QComboBox *kerningSizeField() const { return m_kerningSize; }
    // The pair details: characters, value in font units and per 1000, units per em.
    QStringList kerningDetails() const;
    QLabel *characterHtmlField() const { return m_characterHtml; }
    QLabel *characterNameField() const { return m_characterName; }
    QLabel *characterCodeField() const { return m_characterCode; }
    QLabel *characterUnicodeField() const { return m_characterUnicode; }
    QLabel *characterCollectionField() const { return m_characterCollection; }
    QLabel *characterGlyphField() const { return m_characterGlyph; }
    QLabel *keyComboField() const { return m_keyCombo; }
    QLabel *keyboardLayoutField() const { return m_layoutName; }
    const CharacterCollections &collections() const { return m_collections; }
    QListWidget *collectionList() const { return m_collectionList; }
    QLineEdit *collectionSearch() const { return m_collectionSearch; }
    QCheckBox *hideEmptyCollections() const { return m_hideEmpty; }
    QCheckBox *showMissingCharacters() const { return m_showMissing; }
    QCheckBox *highlightSelectedCollection() const { return m_highlight; }
    QSlider *cellsPerRowSlider() const { return m_cellsPerRow; }
    QTabWidget *characterPanelTabs() const { return m_characterTabs; }
    QLabel *displayedCharacterCount() const { return m_characterCount; }
    // The characters tab's collection buttons.
    void showAllCollections() { setListedCollectionsVisible(true); }
    void hideAllCollections() { setListedCollectionsVisible(false); }
    void toggleCollection(int row);
    // The key combination and layout name on the current keyboard layout.
    void loadKeyboardLayoutInfos();
    WaterfallSizes &waterfallSizes() { return m_waterfall; }
    QComboBox *fontPopUp() const { return m_fontPopUp; }
    QCheckBox *statusCheckbox() const { return m_status; }
    QPushButton *temporarySetButton() const { return m_temporarySet; }
    QPushButton *revealButton() const { return m_reveal; }
    QListWidget *languagesList() const { return m_languages; }
    ClassificationOutlines *classification() const { return m_classification; }

    // The window's font actions.
    void activateOrDeactivateFont();
    void addToTemporarySet();
    void revealInFileManager();
    // The text sheet of the single-size preview (nothing in waterfall mode).
    void showTextCustomization();
    QListWidget *waterfallSizesList() const { return m_waterfallList; }
    QPushButton *textButton() const { return m_textButton; }
    QCheckBox *kerningCheckbox() const { return m_kerningBox; }
    const QList<OpenTypeFeatureView *> &featureViews() const { return m_featureViews; }
    QComboBox *previewModeSelector() const { return m_previewMode; }
    QLineEdit *previewTextField() const { return m_previewText; }
    ColorWell *textColorWell() const { return m_textColorWell; }
    ColorWell *backgroundColorWell() const { return m_backgroundWell; }
    QCheckBox *opacityCheckbox() const { return m_opacityBox; }
    QSpinBox *opacityField() const { return m_opacityField; }
    AlignmentSegments *alignmentControl() const { return m_alignment; }
    QRadioButton *leadingPercentButton() const { return m_leadingPercentRadio; }
    QRadioButton *leadingPointsButton() const { return m_leadingPointsRadio; }
    QSpinBox *leadingPercentField() const { return m_leadingPercent; }
    QDoubleSpinBox *leadingPointsField() const { return m_leadingPoints; }
    QCheckBox *trackingCheckbox() const { return m_trackingBox; }
    QSpinBox *trackingField() const { return m_tracking; }
    QTabWidget *tabs() const { return m_tabs; }
    // The line that says a face is being converted for display, or why it cannot be shown.
    QLabel *conversionStatus() const { return m_conversionStatus; }
    const FaceRequest &faceRequest() const { return *m_faceRequest; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSummaryTab();
    QWidget *buildCharactersTab();
    QWidget *buildPreviewTab();
    QWidget *buildKerningTab();
    void showCurrentFont(bool raise);
    void fillFontPopUp(const FontList &fonts);
    // The parts drawn in the face, again once its conversion has ended.
    void faceArrived();
    void showConversionState();
    void prepareCharactersAndKerning();
    void rebuildPreview();
    // Lists the collections again; the map is refilled when forced or when the list changed.
    void listCollections(bool forceMap);
    void fillCollectionList();
    void showCollectionsInMap();
    void applyCollectionHighlight();
    void setListedCollectionsVisible(bool visible);
    void collectionVisibilityChanged();
    void showSelectedCharacter();
    void fillWaterfallSizes();
    void buildPreviewSettings(QWidget *side, QVBoxLayout *layout);
    // Settings into the preview, each as its control's change applies it.
    void applyBackground();
    void applyAlignment(int alignment, int justification);
    void applyLeading();
    void applyTracking();
    // Tracking other than 0 locks kerning on for a face with pairs; `store` keeps a user's choice.
    void applyKerningRule(bool store);
    void setUpFeatureViews();
    QList<TextEngine::FeatureSetting> featureSettings() const;
    // The pair at the cell into the details and the pair display.
    void showKerningPair(int row, int column);
    void saveFrame();
    // Follows the shown face's activation; a face that left the library closes the window.
    void setActivationStateForCurrentFont(bool fromNotification);
    void refreshContainedIn();
    // The library lost fonts: the list keeps those still there; none left closes the window.
    void refreshFontPopUp();

    UserDefaults &m_defaults;
    InfoWindowManager *m_manager;
    InfoWindowState m_state;
    WaterfallSizes m_waterfall;
    DetailedPreviewSettings m_previewSettings;
    bool m_hasKerningPairs = false;
    bool m_prepared = false;

    QToolButton *m_prev;
    QToolButton *m_next;
    QComboBox *m_fontPopUp;
    QCheckBox *m_keepFront;
    QCheckBox *m_status;
    QPushButton *m_temporarySet;
    QPushButton *m_reveal;
    QListWidget *m_languages;
    ClassificationOutlines *m_classification;
    Services m_services;
    QTabWidget *m_tabs;
    InformationPanel *m_summary;
    CharacterMapModel m_characterMap;
    CharacterCollections m_collections;
    std::shared_ptr<const FontFileInfoWrapper> m_analysis;
    FaceRequest *m_faceRequest;
    TextEngine::FacePtr m_face; // of the current font; null while it converts
    QLabel *m_conversionStatus;
    CharacterGridView *m_grid;
    QTabWidget *m_characterTabs;
    QLabel *m_characterName;
    QLabel *m_characterHtml;
    QLabel *m_characterCode;
    QLabel *m_characterUnicode;
    QLabel *m_characterGlyph;
    QLabel *m_characterCollection;
    QLabel *m_keyCombo;
    QLabel *m_layoutName;
    QSlider *m_charSize;
    QLabel *m_charSizeLabel;
    QSlider *m_cellsPerRow;
    QLineEdit *m_collectionSearch;
    QListWidget *m_collectionList;
    QLabel *m_characterCount;
    QCheckBox *m_hideEmpty;
    QCheckBox *m_showMissing;
    QCheckBox *m_highlight;
    TextPreviewView *m_preview;
    QComboBox *m_previewMode;
    QSpinBox *m_previewSize;
    QLineEdit *m_previewText;
    QPushButton *m_textButton;
    QCheckBox *m_kerningBox;
    ColorWell *m_textColorWell;
    ColorWell *m_backgroundWell;
    QCheckBox *m_opacityBox;
    QSpinBox *m_opacityField;
    AlignmentSegments *m_alignment;
    QRadioButton *m_leadingPercentRadio;
    QRadioButton *m_leadingPointsRadio;
    QSpinBox *m_leadingPercent;
    QDoubleSpinBox *m_leadingPoints;
    QCheckBox *m_trackingBox;
    QSpinBox *m_tracking;
    QListWidget *m_waterfallList;
    QPushButton *m_waterfallRemove;
    QWidget *m_features;
    QList<OpenTypeFeatureView *> m_featureViews;
    QVariantMap m_featurePrefs; // the feature choices of this window's views
    KerningPairList m_kerning;
    QLineEdit *m_kerningFilter;
    KerningMatrixView *m_kerningTable;
    KerningMatrixView *m_kerningRight;
    KerningGlyphModel *m_kerningModel;
    KerningGlyphModel *m_kerningRightModel;
    EnlargedGlyphView *m_enlarged;
    QLabel *m_kerningCount;
    KerningPairView *m_kerningView;
    QLabel *m_kerningLeftCharacter;
    QLabel *m_kerningRightCharacter;
    QLabel *m_kerningValue;
    QLabel *m_kerningValuePerThousand;
    QLabel *m_kerningUnitsPerEm;
    QComboBox *m_kerningSize;
    int m_kerningRow = -1;
    int m_kerningColumn = -1;
};
