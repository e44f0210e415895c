#pragma once

#include "inspect/previewtextchoice.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// The information window's text sheet: the preview sample, a dummy text or the user's own
// text for the single-size preview. OK stores the choice; Cancel stores nothing.
class PreviewTextDialog : public QDialog
{
    Q_OBJECT
public:
    PreviewTextDialog(PreviewTextChoice &choice, QWidget *parent = nullptr);

    QRadioButton *sourceButton(PreviewTextChoice::Source source) const { return m_sources[source]; }
    QComboBox *dummyTexts() const { return m_dummy; }
    QLineEdit *sampleText() const { return m_sample; }
    QPlainTextEdit *textView() const { return m_text; }
    // Carries the controls into the choice and stores it.
    void takeOver();

private:
    void showSource(PreviewTextChoice::Source source);

    PreviewTextChoice &m_choice;
    QRadioButton *m_sources[3];
    QLineEdit *m_sample;
    QComboBox *m_dummy;
    QPlainTextEdit *m_text;
};
