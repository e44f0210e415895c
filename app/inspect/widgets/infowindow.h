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
class FontNamesModel;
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
    bool prepareStep() override;
    bool isCurrent() const override;
    void placeAt(const QRect &frame) override;

    const InfoWindowState &state() const { return m_state; }
    void nextFont();
    void previousFont();
    void selectTab(const QString &tab);
    void setPreviewSize(double size);
    double previewSize() const;

    InformationPanel *summaryPanel() const { return m_summary; }
    const CharacterMapModel &characterMap() const { return *built(kCharactersTab, &m_characterMap); }
    CharacterGridView *characterGrid() const { return built(kCharactersTab, m_grid); }
    TextPreviewView *preview() const { return built(kPreviewTab, m_preview); }
    const KerningPairList &kerningPairs() const { return m_kerning; }
    KerningPairView *kerningView() const { return built(kKerningTab, m_kerningView); }
    QLineEdit *kerningFilter() const { return built(kKerningTab, m_kerningFilter); }
    QComboBox *kerningSizeField() const { return built(kKerningTab, m_kerningSize); }
    // The pair details: characters, value in font units and per 1000, units per em (tests
    // read what the tab shows with this).
    QStringList kerningDetails() const;
    QLabel *characterHtmlField() const { return built(kCharactersTab, m_characterHtml); }
    QLabel *characterNameField() const { return built(kCharactersTab, m_characterName); }
    QLabel *characterCodeField() const { return built(kCharactersTab, m_characterCode); }
    QLabel *characterUnicodeField() const { return built(kCharactersTab, m_characterUnicode); }
    QLabel *characterCollectionField() const { return built(kCharactersTab, m_characterCollection); }
    QLabel *characterGlyphField() const { return built(kCharactersTab, m_characterGlyph); }
    QLabel *keyComboField() const { return built(kCharactersTab, m_keyCombo); }
    QLabel *keyboardLayoutField() const { return built(kCharactersTab, m_layoutName); }
    const CharacterCollections &collections() const { return m_collections; }
    QListWidget *collectionList() const { return built(kCharactersTab, m_collectionList); }
    QLineEdit *collectionSearch() const { return built(kCharactersTab, m_collectionSearch); }
    QCheckBox *hideEmptyCollections() const { return built(kCharactersTab, m_hideEmpty); }
    QCheckBox *showMissingCharacters() const { return built(kCharactersTab, m_showMissing); }
    QCheckBox *highlightSelectedCollection() const { return built(kCharactersTab, m_highlight); }
    QSlider *cellsPerRowSlider() const { return built(kCharactersTab, m_cellsPerRow); }
    QTabWidget *characterPanelTabs() const { return built(kCharactersTab, m_characterTabs); }
    QLabel *displayedCharacterCount() const { return built(kCharactersTab, m_characterCount); }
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
    QListWidget *waterfallSizesList() const { return built(kPreviewTab, m_waterfallList); }
    QPushButton *textButton() const { return built(kPreviewTab, m_textButton); }
    // Tests reach the preview's kerning box and feature choices through these.
    QCheckBox *kerningCheckbox() const;
    const QList<OpenTypeFeatureView *> &featureViews() const;
    QComboBox *previewModeSelector() const { return built(kPreviewTab, m_previewMode); }
    QLineEdit *previewTextField() const { return built(kPreviewTab, m_previewText); }
    ColorWell *textColorWell() const { return built(kPreviewTab, m_textColorWell); }
    ColorWell *backgroundColorWell() const { return built(kPreviewTab, m_backgroundWell); }
    QCheckBox *opacityCheckbox() const { return built(kPreviewTab, m_opacityBox); }
    QSpinBox *opacityField() const { return built(kPreviewTab, m_opacityField); }
    AlignmentSegments *alignmentControl() const { return built(kPreviewTab, m_alignment); }
    QRadioButton *leadingPercentButton() const { return built(kPreviewTab, m_leadingPercentRadio); }
    QRadioButton *leadingPointsButton() const { return built(kPreviewTab, m_leadingPointsRadio); }
    QSpinBox *leadingPercentField() const { return built(kPreviewTab, m_leadingPercent); }
    QDoubleSpinBox *leadingPointsField() const { return built(kPreviewTab, m_leadingPoints); }
    QCheckBox *trackingCheckbox() const { return built(kPreviewTab, m_trackingBox); }
    QSpinBox *trackingField() const { return built(kPreviewTab, m_tracking); }
    QTabWidget *tabs() const { return m_tabs; }
    // The line that says a face is being converted for display, or why it cannot be shown.
    QLabel *conversionStatus() const { return m_conversionStatus; }
    const FaceRequest &faceRequest() const { return *m_faceRequest; }

private:
    enum Tab { kSummaryTab, kCharactersTab, kPreviewTab, kKerningTab, kTabCount };
    // A page a user has not shown yet is built when first shown, or when one of its controls
    // is asked for.
    void ensureTab(int tab) const;
    template<typename T>
    T *built(int tab, T *const &control) const
    {
        ensureTab(tab);
        return control;
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSummaryTab();
    QWidget *buildCharactersTab(QWidget *parent);
    QWidget *buildPreviewTab(QWidget *parent);
    QWidget *buildKerningTab(QWidget *parent);
    void buildTab(int tab);
    void showCurrentFont(bool raise);
    // The shown tab's parts for the current face; the others wait for their tab.
    void prepareShownTab();
    // The feature views and the kerning box of the preview for the current face.
    void prepareFeatures();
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
    InfoWindowManager *m_manager = nullptr;
    InfoWindowState m_state;
    WaterfallSizes m_waterfall;
    DetailedPreviewSettings m_previewSettings;
    bool m_hasKerningPairs = false;
    bool m_prepared = false;
    bool m_featuresPrepared = false;
    // What the window read of the settings as it was made: a window made ahead is current
    // while they hold.
    QStringList m_madeWithHiddenRanges;
    int m_preparedSteps = 0;
    // The empty pages of the tabs not built yet.
    QWidget *m_unbuilt[kTabCount] = {};

    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    QComboBox *m_fontPopUp = nullptr;
    FontNamesModel *m_fontNames = nullptr;
    QCheckBox *m_keepFront = nullptr;
    QCheckBox *m_status = nullptr;
    QPushButton *m_temporarySet = nullptr;
    QPushButton *m_reveal = nullptr;
    QListWidget *m_languages = nullptr;
    ClassificationOutlines *m_classification = nullptr;
    Services m_services;
    QTabWidget *m_tabs = nullptr;
    InformationPanel *m_summary = nullptr;
    CharacterMapModel m_characterMap;
    CharacterCollections m_collections;
    std::shared_ptr<const FontFileInfoWrapper> m_analysis;
    FaceRequest *m_faceRequest = nullptr;
    TextEngine::FacePtr m_face; // of the current font; null while it converts
    QLabel *m_conversionStatus = nullptr;
    CharacterGridView *m_grid = nullptr;
    QTabWidget *m_characterTabs = nullptr;
    QLabel *m_characterName = nullptr;
    QLabel *m_characterHtml = nullptr;
    QLabel *m_characterCode = nullptr;
    QLabel *m_characterUnicode = nullptr;
    QLabel *m_characterGlyph = nullptr;
    QLabel *m_characterCollection = nullptr;
    QLabel *m_keyCombo = nullptr;
    QLabel *m_layoutName = nullptr;
    QSlider *m_charSize = nullptr;
    QLabel *m_charSizeLabel = nullptr;
    QSlider *m_cellsPerRow = nullptr;
    QLineEdit *m_collectionSearch = nullptr;
    QListWidget *m_collectionList = nullptr;
    QLabel *m_characterCount = nullptr;
    QCheckBox *m_hideEmpty = nullptr;
    QCheckBox *m_showMissing = nullptr;
    QCheckBox *m_highlight = nullptr;
    TextPreviewView *m_preview = nullptr;
    QComboBox *m_previewMode = nullptr;
    QSpinBox *m_previewSize = nullptr;
    QLineEdit *m_previewText = nullptr;
    QPushButton *m_textButton = nullptr;
    QCheckBox *m_kerningBox = nullptr;
    ColorWell *m_textColorWell = nullptr;
    ColorWell *m_backgroundWell = nullptr;
    QCheckBox *m_opacityBox = nullptr;
    QSpinBox *m_opacityField = nullptr;
    AlignmentSegments *m_alignment = nullptr;
    QRadioButton *m_leadingPercentRadio = nullptr;
    QRadioButton *m_leadingPointsRadio = nullptr;
    QSpinBox *m_leadingPercent = nullptr;
    QDoubleSpinBox *m_leadingPoints = nullptr;
    QCheckBox *m_trackingBox = nullptr;
    QSpinBox *m_tracking = nullptr;
    QListWidget *m_waterfallList = nullptr;
    QPushButton *m_waterfallRemove = nullptr;
    QWidget *m_features = nullptr;
    QList<OpenTypeFeatureView *> m_featureViews;
    QVariantMap m_featurePrefs; // the feature choices of this window's views
    KerningPairList m_kerning;
    QLineEdit *m_kerningFilter = nullptr;
    KerningMatrixView *m_kerningTable = nullptr;
    KerningMatrixView *m_kerningRight = nullptr;
    KerningGlyphModel *m_kerningModel = nullptr;
    KerningGlyphModel *m_kerningRightModel = nullptr;
    EnlargedGlyphView *m_enlarged = nullptr;
    QLabel *m_kerningCount = nullptr;
    KerningPairView *m_kerningView = nullptr;
    QLabel *m_kerningLeftCharacter = nullptr;
    QLabel *m_kerningRightCharacter = nullptr;
    QLabel *m_kerningValue = nullptr;
    QLabel *m_kerningValuePerThousand = nullptr;
    QLabel *m_kerningUnitsPerEm = nullptr;
    QComboBox *m_kerningSize = nullptr;
    int m_kerningRow = -1;
    int m_kerningColumn = -1;
};
