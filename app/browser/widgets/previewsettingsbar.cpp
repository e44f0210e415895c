/*
 * Lays out the preview controls in two groups and ties them to the settings controller. A user's
 * edit goes to the controller through the connections made in the constructor, and refresh() then
 * reads the resulting values back into most of the fields with their signals blocked where they
 * would loop. The groups share one row or are stacked, which arrangeRows() decides from the bar's
 * width after a resize or a refresh.
 */
#include "browser/widgets/previewsettingsbar.h"

#include "browser/previewsettings.h"
#include "inspect/previewconfiguration.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

// The controller is read during construction and kept as a plain pointer, so it must not be null
// and must outlive the bar.
PreviewSettingsBar::PreviewSettingsBar(PreviewSettingsController *controller,
                                       const QStringList &samples, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_rows = new QGridLayout(this);
    m_rows->setContentsMargins(6, 3, 6, 3);
    m_rows->setSpacing(6);
    m_first = new QWidget(this);
    m_second = new QWidget(this);

    m_displayType = new QComboBox(this);
    m_displayType->addItems({tr("One Line"), tr("Several Lines"), tr("Waterfall")});
    m_displayType->setAccessibleName(tr("Display type"));
    m_sample = new QComboBox(this);
    m_sample->setEditable(true);
    m_sample->addItems(samples);
    // Set after the items: filling an empty combo box selects its first entry, whose text would
    // otherwise stand in the field.
    m_sample->setEditText(controller->sampleText());
    m_sample->setMinimumContentsLength(18);
    m_sample->setAccessibleName(tr("Sample text"));
    m_configure = new QPushButton(tr("Edit…"), this);
    m_configure->setObjectName(QStringLiteral("previewStringConfigButton"));
    m_configure->setAccessibleName(tr("Edit the preview texts"));
    m_configure->setToolTip(tr("Edit the sample texts and settings of this display type in the preferences"));
    m_size = new QSpinBox(this);
    m_size->setRange(PreviewCellConfig::kMinimumFontSize, PreviewCellConfig::kMaximumFontSize);
    m_size->setSuffix(tr(" pt"));
    m_size->setAccessibleName(tr("Size"));
    m_foreground = new QPushButton(tr("Text"), this);
    m_background = new QPushButton(tr("Background"), this);
    m_opacityEnabled = new QCheckBox(tr("Opacity"), this);
    m_opacity = new QSpinBox(this);
    m_opacity->setAccessibleName(tr("Opacity value"));
    m_opacity->setRange(0, 100);
    m_opacity->setSuffix(QStringLiteral(" %"));
    m_kerning = new QCheckBox(tr("Kerning"), this);
    m_trackingEnabled = new QCheckBox(tr("Tracking"), this);
    m_tracking = new QSpinBox(this);
    m_tracking->setAccessibleName(tr("Tracking value"));
    m_tracking->setRange(-1000, 1000);
    auto *first = new QHBoxLayout(m_first);
    auto *second = new QHBoxLayout(m_second);
    // The inner rows have no margins of their own, so the grid's margins alone frame the bar and
    // arrangeRows() counts them once.
    for (QHBoxLayout *row : {first, second}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
    }
    for (QWidget *widget : std::initializer_list<QWidget *>{m_displayType, m_sample, m_configure, m_size, m_foreground,
                                                            m_background})
        first->addWidget(widget);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_opacityEnabled, m_opacity, m_kerning, m_trackingEnabled,
                                                            m_tracking})
        second->addWidget(widget);
    // Takes up the spare width, so the controls stay together on the left.
    second->addStretch(1);
    m_rows->addWidget(m_first, 0, 0);
    m_rows->addWidget(m_second, 0, 1);
    m_rows->setColumnStretch(1, 1);

    // activated comes from a user's choice alone, so setCurrentIndex() in refresh() does not lead
    // back here.
    connect(m_displayType, &QComboBox::activated, this, [this](int type) {
        m_controller->setDisplayType(type);
        refresh();
    });
    // textEdited stays silent when the text is set by code, so a sample put in by
    // sampleTextChanged is not reported as typing. The server flag is read at each keystroke, not
    // when connecting.
    connect(m_sample->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->sampleTextTyped(text, m_serverPreviewsShown);
    });
    connect(m_sample, &QComboBox::activated, this, [this](int index) {
        m_controller->applySampleText(m_sample->itemText(index));
    });
    connect(m_controller, &PreviewSettingsController::sampleTextChanged, this, [this](const QString &text) {
        // Setting the text moves the cursor to the end. When the controller reports back what was
        // just typed, the texts match and the cursor stays put.
        if (m_sample->currentText() != text)
            m_sample->setEditText(text);
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int value) {
        const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
        if (value != m_controller->previewSize())
            m_controller->stepSize(value, shift);
        // Shows the size the controller settled on, which can differ from the value the box
        // reported. refresh() blocks the box's signal, so this does not recurse.
        refresh();
    });
    connect(m_configure, &QPushButton::clicked, this, &PreviewSettingsBar::configureRequested);
    connect(m_foreground, &QPushButton::clicked, this, [this] { chooseColor(true); });
    connect(m_background, &QPushButton::clicked, this, [this] { chooseColor(false); });
    connect(m_opacityEnabled, &QCheckBox::toggled, this, [this](bool on) {
        m_controller->setOpacityEnabled(on);
        refresh();
    });
    connect(m_opacity, &QSpinBox::valueChanged, this, [this](int value) {
        m_controller->setOpacityValue(value);
    });
    connect(m_kerning, &QCheckBox::toggled, m_controller, &PreviewSettingsController::setKerningEnabled);
    // Shared by the check box and the number, so the controller gets both together: unticking at
    // 50 sends false and 50, and the number stays in its field.
    const auto tracking = [this] {
        m_controller->setTracking(m_trackingEnabled->isChecked(), m_tracking->value());
        refresh();
    };
    connect(m_trackingEnabled, &QCheckBox::toggled, this, tracking);
    connect(m_tracking, &QSpinBox::valueChanged, this, tracking);
    refresh();
}

QSize PreviewSettingsBar::minimumSizeHint() const
{
    // The width is the same in both arrangements, which lets a window shrink until the bar wraps.
    // With groups at least 300 and 220 wide and side margins of 6, it is 312. The height depends
    // on the current arrangement: groups 24 high need 30 in one row, but 60 in two with the
    // spacing of 6.
    const QMargins margins = m_rows->contentsMargins();
    const QSize first = m_first->minimumSizeHint();
    const QSize second = m_second->minimumSizeHint();
    return {margins.left() + std::max(first.width(), second.width()) + margins.right(),
            margins.top() + (m_oneRow ? std::max(first.height(), second.height())
                                      : first.height() + m_rows->verticalSpacing() + second.height())
                + margins.bottom()};
}

void PreviewSettingsBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeRows();
}

void PreviewSettingsBar::arrangeRows()
{
    const QMargins margins = m_rows->contentsMargins();
    // Measured with the preferred widths, not the minimum ones, so the bar wraps before its
    // controls are squeezed. Groups of 400 and 250 need 6 + 400 + 6 + 250 + 6 = 668: at 667 the
    // second group goes below.
    const int oneRowWidth = margins.left() + m_first->sizeHint().width() + m_rows->horizontalSpacing()
                            + m_second->sizeHint().width() + margins.right();
    const bool oneRow = width() >= oneRowWidth;
    // Also ends the cycle in which updateGeometry() leads to a new layout, a resize and another
    // call here.
    if (oneRow == m_oneRow)
        return;
    m_oneRow = oneRow;
    // The first group stays in cell 0, 0; the second alone changes place.
    m_rows->removeWidget(m_second);
    if (oneRow) {
        m_rows->addWidget(m_second, 0, 1);
        m_rows->setColumnStretch(1, 1);
        m_rows->setColumnStretch(0, 0);
    } else {
        m_rows->addWidget(m_second, 1, 0);
        // An empty column with a stretch would still claim the spare width, so the stretch moves
        // along with the arrangement.
        m_rows->setColumnStretch(1, 0);
        m_rows->setColumnStretch(0, 1);
    }
    // The minimum height has just changed, and the parent's layout has to ask for it again.
    updateGeometry();
}

void PreviewSettingsBar::refresh()
{
    // The blockers last until the end of the method. Without them the setters below would send the
    // controller's own values back to it, and the size box would call refresh() again from inside
    // itself.
    const QSignalBlocker sizeBlock(m_size);
    const QSignalBlocker kerningBlock(m_kerning);
    const QSignalBlocker opacityBlock(m_opacity);
    m_opacity->setValue(m_controller->opacityValue());
    m_displayType->setCurrentIndex(m_controller->displayType());
    m_sample->setVisible(m_controller->sampleFieldVisible());
    m_size->setVisible(m_controller->sizeControlsVisible());
    m_size->setValue(m_controller->previewSize());
    m_opacity->setEnabled(m_opacityEnabled->isChecked());
    m_kerning->setChecked(m_controller->kerningEnabled());
    m_kerning->setEnabled(!m_controller->kerningLocked());
    m_tracking->setEnabled(m_trackingEnabled->isChecked());
    // Comes last, since hiding the sample or size field changes the preferred width of the first
    // group.
    arrangeRows();
}

void PreviewSettingsBar::chooseColor(bool foreground)
{
    const PreviewCellConfig &config = m_controller->config();
    const QColor chosen = QColorDialog::getColor(foreground ? config.foregroundColor() : config.backgroundColor(),
                                                 this, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, and the setting stays as it was.
    if (!chosen.isValid())
        return;
    if (foreground)
        m_controller->setForegroundColor(chosen);
    else
        m_controller->setBackgroundColor(chosen);
}
