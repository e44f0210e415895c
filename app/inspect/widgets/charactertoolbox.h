#pragma once

#include "inspect/coveragescan.h"
#include "library/librarytypes.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class UserDefaults;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class CoverageTextView;
class QComboBox;
class QRadioButton;

// Compares faces for one input text: the distinct characters each covers, and the ink and
// advance of their glyphs against a base face chosen per column (double-click a cell).
class CharacterToolbox : public QWidget
{
    Q_OBJECT
public:
    // With defaults the free text is kept ("characterToolbox_inputText") and typed codes are
    // read as "charToolboxCharacterInsertMode" says.
    explicit CharacterToolbox(QWidget *parent = nullptr, UserDefaults *defaults = nullptr);
    ~CharacterToolbox() override;

    // Adds the faces and scans them; faces given while a scan runs wait for the next one.
    void setFonts(const FontList &fonts);
    void startOrStopScan();
    bool isScanning() const { return m_scanner.isRunning(); }
    const CoverageScanResult &result() const { return m_table.result(); }
    const CoverageTable &coverageTable() const { return m_table; }
    QTableWidget *table() const { return m_tableView; }
    QPlainTextEdit *input() const { return m_input; }
    QLabel *distinctField() const { return m_distinct; }
    // False for a row whose face does not cover the input.
    bool setInkBase(int row);
    bool setAdvanceBase(int row);
    // Inserts the character of the code field at the cursor; false (a beep) for a bad code.
    bool insertCharacterCode();
    QLineEdit *codeField() const { return m_code; }
    QCheckBox *distinctPreviewBox() const { return m_previewDistinct; }
    QSpinBox *previewSizeField() const { return m_previewSize; }
    CoverageTextView *preview() const { return m_preview; }
    QCheckBox *previewMissingBox() const { return m_previewMissing; }
    QRadioButton *textInputButton() const { return m_useText; }
    QRadioButton *sampleInputButton() const { return m_useSample; }
    QComboBox *sampleSelector() const { return m_samples; }
    // The free text, or the chosen preview sample.
    QString currentInput() const;
    // The input option as the user chooses it: stored, counted and scanned again.
    void setSampleInput(bool sample);
    // The face of a table row; null for none.
    FontPtr fontOfRow(int row) const;

private:
    void updateCounts();
    void showInputOption(bool sample);
    void inputChanged();
    void showResult(const CoverageScanResult &result);
    void fillTable();
    void showPreview();

    FontList m_fonts;
    FontList m_waiting;
    CoverageScanner m_scanner;
    CoverageTable m_table;
    bool m_inputChangedWhileScanning = false;
    QPlainTextEdit *m_input;
    QLabel *m_counts;
    QLabel *m_distinct;
    QPushButton *m_scanButton;
    QProgressBar *m_progress;
    QTableWidget *m_tableView;
    CoverageTextView *m_preview;
    QCheckBox *m_previewMissing;
    QRadioButton *m_useText;
    QRadioButton *m_useSample;
    QComboBox *m_samples;
    QPushButton *m_insert;
    UserDefaults *m_defaults;
    QLineEdit *m_code;
    QCheckBox *m_previewDistinct;
    QSpinBox *m_previewSize;
};
