#pragma once

#include "shell/preferencespreview.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class PreferencesController;

// The Preview pane: sample texts, the multi-line text, the waterfall text and sizes, and the
// OpenType features of previews. Rejected edits beep and stay open.
class PreviewPreferencesPane : public QWidget
{
    Q_OBJECT
public:
    PreviewPreferencesPane(PreferencesController &controller, QWidget *parent = nullptr);

    PreviewSettings &settings() { return m_settings; }
    QTabWidget *tabs() const { return m_tabs; }
    QListWidget *sampleList() const { return m_samples; }
    QListWidget *sizeList() const { return m_sizes; }
    QPushButton *sizeRemoveButton() const { return m_sizeRemove; }
    QPushButton *sizeResetButton() const { return m_sizeReset; }
    QPlainTextEdit *multilineEdit() const { return m_multiline; }
    QComboBox *waterfallCombo() const { return m_waterfall; }
    QTreeWidget *featureTree() const { return m_features; }
    // The tab whose display type is given (1 multi-line, 2 waterfall).
    void showDisplayType(int displayType);
    // The sample sheet: adds (row < 0) or edits a row; answers whether a sample was stored.
    bool editSample(int row);
    void addSize();

private:
    QWidget *makeSamplesTab();
    QWidget *makeMultilineTab();
    QWidget *makeWaterfallTab();
    QWidget *makeFeaturesTab(PreferencesController &controller);
    void reloadSamples(int select = -1);
    void reloadSizes(int select = -1);
    void reloadFeatures();
    void updateSizeButtons();

    PreviewSettings m_settings;
    QTabWidget *m_tabs;
    QListWidget *m_samples = nullptr;
    QPushButton *m_sampleEdit = nullptr;
    QPushButton *m_sampleRemove = nullptr;
    QPlainTextEdit *m_multiline = nullptr;
    QComboBox *m_waterfall = nullptr;
    QListWidget *m_sizes = nullptr;
    QPushButton *m_sizeRemove = nullptr;
    QPushButton *m_sizeReset = nullptr;
    QTreeWidget *m_features = nullptr;
    bool m_reloading = false;
};
