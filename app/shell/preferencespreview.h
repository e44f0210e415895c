#pragma once

#include "inspect/previewconfiguration.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The preview settings: sample texts, the multi-line and waterfall texts, the waterfall
// sizes and the OpenType features applied to previews, each kept under its user-defaults
// key. The sizes and features reach the library list's preview with every change. Rejected
// edits answer false; the caller beeps.
class PreviewSettings
{
public:
    // Loads the working copies; repairs a stored multi-line text once and carries the
    // feature choices forward.
    PreviewSettings();

    static QString builtInMultilineText();
    // The stored sizes and features handed to the library list's preview (at start-up, and
    // when the features are switched on or off).
    static void applyStoredSettings();

    // --- Samples ---
    QStringList samples() const { return m_samples; }
    // The sample sheet closed with OK: adds (row < 0) or replaces the row. False (sheet
    // stays open) for a text of white space alone or one that another row already holds.
    bool acceptSample(const QString &text, int editedRow = -1);
    // The sheet's field drops line feeds while it is typed.
    static QString sampleTextWithoutLineFeeds(const QString &text);
    void removeSample(int row);
    // Drop of row `from` above row `to` (to == count: after the last); answers the row to select.
    int moveSample(int from, int to);
    // Back to the registered list.
    void restoreSamples();
    // Stores the list, writes the file and tells the preview menus.
    void storeSamples();

    // --- Texts ---
    QString multilineText() const;
    void setMultilineText(const QString &text);
    QString waterfallText() const;
    void setWaterfallText(const QString &text);

    // --- Waterfall sizes, largest first ---
    QList<int> waterfallSizes() const { return m_sizes; }
    // Adds the largest size plus one; answers its row.
    int addWaterfallSize();
    void removeWaterfallSize(int row);
    // False for a value below 1 or one another row holds; else answers true and the new row.
    bool setWaterfallSize(int row, int value, int *newRow = nullptr);
    void resetWaterfallSizes();
    bool canRemoveWaterfallSize(int selectedRow) const;
    bool waterfallSizesDifferFromInitial() const;

    // --- OpenType features ---
    // Carries "check_3_12"/"check_3_8" to "check_37_1"/"check_38_1" (or back, for `older`).
    static void carryFeatureChoices(QVariantMap &choices, bool older = false);

    bool isFeatureSelected(int type, int selector) const;
    void setFeatureSelected(int type, int selector, bool on);
    void selectAllFeatures();
    void selectNoFeatures();
    // The chosen features that are OpenType features, in group order; empty when none.
    QList<FeatureSelection> selectedFeatures() const;
    QVariantMap featureChoices() const { return m_features; }

private:
    void storeSizes();
    void storeFeatures();
    void setAllFeatures(bool on);
    void applyToPreviews() const;

    QStringList m_samples;
    QList<int> m_sizes;
    QVariantMap m_features;
};
