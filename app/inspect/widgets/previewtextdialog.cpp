/*
 * Edits a PreviewTextChoice through three radio buttons, each with its own control. showSource
 * adapts the controls and the text area to the chosen source, while the choice itself stays
 * untouched until takeOver writes everything back. The dialog holds the choice by reference, so
 * the choice must outlive it.
 */
#include "inspect/widgets/previewtextdialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

PreviewTextDialog::PreviewTextDialog(PreviewTextChoice &choice, QWidget *parent)
    : QDialog(parent), m_choice(choice)
{
    setWindowTitle(tr("Preview Text"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *group = new QButtonGroup(this);
    m_sources[PreviewTextChoice::PreviewSample] = new QRadioButton(tr("Preview sample:"), this);
    m_sources[PreviewTextChoice::DummyText] = new QRadioButton(tr("Dummy text:"), this);
    m_sources[PreviewTextChoice::CustomText] = new QRadioButton(tr("Custom text"), this);
    // The source values serve both as indexes into m_sources and as button ids, so they must stay
    // 0 to 2; idClicked hands them back as a Source.
    for (int source = 0; source < 3; ++source)
        group->addButton(m_sources[source], source);
    m_sample = new QLineEdit(choice.sampleText(), this);
    m_dummy = new QComboBox(this);
    // The text travels as the item's data, so currentData yields the dummy text itself and not its
    // name.
    for (const auto &[name, text] : PreviewTextChoice::dummyTexts())
        m_dummy->addItem(name, text);
    m_dummy->setCurrentIndex(choice.dummyIndex());
    m_text = new QPlainTextEdit(this);
    grid->addWidget(m_sources[PreviewTextChoice::PreviewSample], 0, 0);
    grid->addWidget(m_sample, 0, 1);
    grid->addWidget(m_sources[PreviewTextChoice::DummyText], 1, 0);
    grid->addWidget(m_dummy, 1, 1);
    grid->addWidget(m_sources[PreviewTextChoice::CustomText], 2, 0);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Accepting only closes the dialog with its result; carrying the values over is the separate
    // call to takeOver.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(group, &QButtonGroup::idClicked, this,
            [this](int source) { showSource(PreviewTextChoice::Source(source)); });
    connect(m_dummy, &QComboBox::currentIndexChanged, this, [this] {
        // Choosing another dummy text must not replace a custom text or fill the area while the
        // sample is the source.
        if (m_sources[PreviewTextChoice::DummyText]->isChecked())
            m_text->setPlainText(m_dummy->currentData().toString());
    });
    m_sources[choice.source()]->setChecked(true);
    // Checking a button in code emits no idClicked, so the controls are set up by hand for the
    // first source.
    showSource(choice.source());
    resize(520, 360);
}

void PreviewTextDialog::showSource(PreviewTextChoice::Source source)
{
    m_sample->setEnabled(source == PreviewTextChoice::PreviewSample);
    m_dummy->setEnabled(source == PreviewTextChoice::DummyText);
    // A dummy text stays enabled but read-only, so it can still be selected and copied.
    m_text->setReadOnly(source != PreviewTextChoice::CustomText);
    m_text->setEnabled(source != PreviewTextChoice::PreviewSample);
    switch (source) {
    case PreviewTextChoice::PreviewSample: m_text->clear(); break;
    case PreviewTextChoice::DummyText: m_text->setPlainText(m_dummy->currentData().toString()); break;
    case PreviewTextChoice::CustomText: m_text->setPlainText(m_choice.customText()); break;
    }
}

void PreviewTextDialog::takeOver()
{
    // The source is set first because the test for the custom text below reads it back from the
    // choice.
    for (int source = 0; source < 3; ++source)
        if (m_sources[source]->isChecked())
            m_choice.setSource(PreviewTextChoice::Source(source));
    m_choice.setSampleText(m_sample->text());
    m_choice.setDummyIndex(m_dummy->currentIndex());
    // For the other sources the text area is blank or holds a dummy text, which would overwrite
    // the user's stored text.
    if (m_choice.source() == PreviewTextChoice::CustomText)
        m_choice.setCustomText(m_text->toPlainText());
    m_choice.store();
}
