/*
 * Builds the slideshow window and ties its controls to the stored settings, the font sequence and
 * the preview. A control for the look of the text writes its value to m_defaults or m_settings,
 * and applyOptions then reads the stored values back and lays the preview out again. The font
 * takes another path: m_slideshow announces it with fontChanged, and showFont hands its face to
 * the preview together with the text in m_text. The transparent mode box and the pointer entering
 * or leaving go to m_transparency, whose answer says whether applyTransparency must change the
 * window.
 */
#include "inspect/widgets/slideshowwindow.h"

#include "inspect/widgets/alignmentsegments.h"
#include "inspect/widgets/colorwell.h"
#include "inspect/widgets/textpreviewview.h"
#include "library/font.h"
#include "print/textengine.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTextKey = QStringLiteral("slideshowText");
const QString kMiniKey = QStringLiteral("miniSlideshowControllerEnabled");
}

// Controls get their stored values before their signals are connected, so filling them in writes
// nothing back to the defaults. The mini controller button is the exception: it is connected first
// and set near the end.
SlideshowWindow::SlideshowWindow(UserDefaults &defaults, QWidget *parent)
    : QWidget(parent, Qt::Window), m_defaults(defaults), m_slideshow(defaults),
      m_settings(defaults, DetailedPreviewSettings::Slideshow)
{
    setWindowTitle(tr("Slideshow"));
    setMinimumSize(640, 420);
    // Transparent mode needs a window that can show through; the normal mode paints its own
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    m_preview = new TextPreviewView(this);
    // TextPreviewView asks for strong focus in its own constructor. Without focus it cannot take
    // the arrow keys, which keyPressEvent needs for stepping between fonts.
    m_preview->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_preview, 1);
    m_controls = new QWidget(this);
    layout->addWidget(m_controls);
    auto *controlsLayout = new QVBoxLayout(m_controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(m_controls);
    m_name->setAlignment(Qt::AlignCenter);
    controlsLayout->addWidget(m_name);

    auto *bar = new QHBoxLayout;
    m_prev = new QToolButton(this);
    m_prev->setArrowType(Qt::LeftArrow);
    m_prev->setToolTip(tr("Previous Font"));
    m_prev->setAccessibleName(tr("Previous Font"));
    m_play = new QToolButton(this);
    m_play->setText(tr("Play"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(tr("Next Font"));
    m_next->setAccessibleName(tr("Next Font"));
    m_interval = new QSpinBox(this);
    // The range comes before the value, because setValue clamps to it. The interval is cut to
    // whole seconds: 2500 ms shows as 2, and 500 ms gives 0, which the range raises to 1.
    m_interval->setRange(1, int(Slideshow::kMaximumInterval));
    m_interval->setValue(m_slideshow.intervalMs() / 1000);
    m_interval->setPrefix(tr("Next Font every "));
    m_interval->setSuffix(tr(" seconds"));
    m_interval->setAccessibleName(tr("Seconds until the Next Font"));
    m_loop = new QCheckBox(tr("Loop"), this);
    m_loop->setChecked(m_defaults.boolForKey(Slideshow::loopKey()));
    m_size = new QSpinBox(this);
    m_size->setRange(1, 1000);
    m_size->setSuffix(tr(" pt"));
    m_size->setAccessibleName(tr("Font Size"));
    m_size->setValue(SlideshowOptions::fontSize(m_defaults));
    bar->addWidget(m_prev);
    bar->addWidget(m_play);
    bar->addWidget(m_next);
    bar->addSpacing(12);
    bar->addWidget(m_interval);
    bar->addWidget(m_loop);
    bar->addStretch(1);
    bar->addWidget(m_size);
    m_mini = new QToolButton(this);
    m_mini->setCheckable(true);
    // A word, not a symbol that many interface fonts lack.
    m_mini->setText(tr("Mini Controller"));
    m_mini->setToolTip(tr("Mini Controller"));
    m_mini->setAccessibleName(tr("Mini Controller"));
    bar->addWidget(m_mini);
    // The widgets in the bar were made as children of the window. Adding the bar to the layout of
    // m_controls makes them children of m_controls, so that hiding it hides them too; the rows
    // below work the same way.
    controlsLayout->addLayout(bar);

    auto *options = new QHBoxLayout;
    // Not read from the defaults, unlike the boxes after it: a new window starts with this one
    // clear.
    m_transparent = new QCheckBox(tr("Transparent Mode"), this);
    m_transparent->setToolTip(tr("Hides the window frame and background while the pointer is "
                                 "outside the window"));
    m_opacityOn = new QCheckBox(tr("Opacity"), this);
    m_opacityOn->setChecked(m_defaults.boolForKey(QStringLiteral("slideshowOpacityEnabled")));
    m_opacity = new QSlider(Qt::Horizontal, this);
    m_opacity->setRange(0, 100);
    m_opacity->setValue(SlideshowOptions::opacity(m_defaults));
    m_opacity->setMaximumWidth(140);
    m_opacity->setAccessibleName(tr("Opacity"));
    // Only %1 is replaced; the second percent sign stays as text, so 40 reads "40 %".
    m_opacityLabel = new QLabel(tr("%1 %").arg(m_opacity->value()), this);
    m_kerning = new QCheckBox(tr("Kerning"), this);
    m_kerning->setChecked(m_defaults.boolForKey(QStringLiteral("slideshowKerningEnabled")));
    m_trackingOn = new QCheckBox(tr("Tracking"), this);
    m_trackingOn->setChecked(m_defaults.boolForKey(QStringLiteral("slideshowTrackingEnabled")));
    m_tracking = new QSpinBox(this);
    m_tracking->setRange(-1000, 1000);
    m_tracking->setValue(int(m_defaults.integerForKey(QStringLiteral("slideshowTrackingValue"))));
    // The number can be edited only while tracking is on; the handler of the box keeps this in
    // step later.
    m_tracking->setEnabled(m_trackingOn->isChecked());
    m_tracking->setAccessibleName(tr("Tracking"));
    options->addWidget(m_transparent);
    options->addSpacing(12);
    options->addWidget(m_opacityOn);
    options->addWidget(m_opacity);
    options->addWidget(m_opacityLabel);
    options->addSpacing(12);
    options->addWidget(m_kerning);
    options->addWidget(m_trackingOn);
    options->addWidget(m_tracking);
    options->addStretch(1);
    controlsLayout->addLayout(options);

    // Colours, alignment and line pitch.
    auto *text = new QHBoxLayout;
    m_textColor = new ColorWell(this);
    m_textColor->setAccessibleName(tr("Text Colour"));
    m_textColor->setColor(m_settings.textColor());
    m_backgroundColor = new ColorWell(this);
    m_backgroundColor->setAccessibleName(tr("Background Colour"));
    m_backgroundColor->setColor(m_settings.backgroundColor());
    m_alignment = new AlignmentSegments(this);
    m_alignment->setState(m_settings.alignment(), m_settings.justification());
    m_leadingPercentOn = new QRadioButton(tr("Line Pitch %"), this);
    m_leadingPercent = new QSpinBox(this);
    m_leadingPercent->setRange(1, 1000);
    m_leadingPercent->setSuffix(QStringLiteral(" %"));
    m_leadingPercent->setAccessibleName(tr("Line Pitch in Percent"));
    m_leadingPercent->setValue(m_settings.leadingPercent());
    m_leadingPointsOn = new QRadioButton(tr("Points"), this);
    m_leadingPoints = new QSpinBox(this);
    m_leadingPoints->setRange(0, 2000);
    m_leadingPoints->setAccessibleName(tr("Line Pitch in Points"));
    // A spin box shows this text in place of its lowest value, here 0. In applyOptions a fixed
    // line pitch of 0 means a line height factor of 1.0.
    m_leadingPoints->setSpecialValueText(DetailedPreviewSettings::leadingPointsText(0));
    // The setting is a double and the field holds whole points: 14.5 shows as 14.
    m_leadingPoints->setValue(int(m_settings.leadingPoints()));
    (m_settings.leadingType() == DetailedPreviewSettings::LeadingPoints ? m_leadingPointsOn
                                                                         : m_leadingPercentOn)
        ->setChecked(true);
    text->addWidget(new QLabel(tr("Text:"), this));
    text->addWidget(m_textColor);
    text->addWidget(new QLabel(tr("Background:"), this));
    text->addWidget(m_backgroundColor);
    text->addSpacing(12);
    text->addWidget(m_alignment);
    text->addSpacing(12);
    text->addWidget(m_leadingPercentOn);
    text->addWidget(m_leadingPercent);
    text->addWidget(m_leadingPointsOn);
    text->addWidget(m_leadingPoints);
    text->addStretch(1);
    controlsLayout->addLayout(text);
    // The options from the first row. The step and play buttons and the mini controller button are
    // left out, so they stay in sight when this list is hidden.
    m_options = {m_interval, m_loop, m_size};

    m_text = new QPlainTextEdit(this);
    m_text->setMaximumHeight(64);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setPlainText(SlideshowOptions::customText(m_defaults));
    controlsLayout->addWidget(m_text);
    // Spacings and stretches are layout items without a widget and are passed over. The loop also
    // catches the "Text:" and "Background:" captions, which no member holds. It sees only what the
    // rows contain at this point, so a new control has to be added to its row above.
    for (QLayout *row : {static_cast<QLayout *>(options), static_cast<QLayout *>(text)})
        for (int i = 0; i < row->count(); ++i)
            if (QWidget *widget = row->itemAt(i)->widget())
                m_options.append(widget);
    m_options.append(m_text);

    // A double click on the text is for changing it: the text field below takes it whole.
    connect(m_preview, &TextPreviewView::textCustomizationRequested, this, [this] {
        // The field is hidden by the mini controller and in transparent mode; the double click
        // then does nothing.
        if (!m_text->isVisible())
            return;
        m_text->setFocus(Qt::MouseFocusReason);
        m_text->selectAll();
    });
    connect(m_prev, &QToolButton::clicked, &m_slideshow, &Slideshow::previousFont);
    connect(m_next, &QToolButton::clicked, &m_slideshow, &Slideshow::nextFont);
    connect(m_play, &QToolButton::clicked, &m_slideshow, &Slideshow::pauseOrContinue);
    connect(&m_slideshow, &Slideshow::fontChanged, this, &SlideshowWindow::showFont);
    // The label follows the signal of the slideshow, not the click, so that starting or pausing
    // with the space key changes it as well.
    connect(&m_slideshow, &Slideshow::runningChanged, this,
            [this](bool running) { m_play->setText(running ? tr("Pause") : tr("Play")); });
    connect(m_interval, &QSpinBox::valueChanged, this, [this](int seconds) {
        // Stored first: refreshTimer is passed no interval, so the key must already hold the new
        // one.
        m_defaults.setDouble(seconds, Slideshow::intervalKey());
        m_slideshow.refreshTimer();
    });
    connect(m_loop, &QCheckBox::toggled, this,
            [this](bool on) { m_defaults.setBool(on, Slideshow::loopKey()); });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int size) {
        m_defaults.setInteger(size, QStringLiteral("slideshowFontSize"));
        applyOptions();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_defaults.setString(m_text->toPlainText(), kTextKey);
        // Sets the current font again with the edited text, which also scrolls the preview back to
        // its top.
        showFont(m_slideshow.currentFont());
    });
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        // The box only makes a request. The window is changed when setRequested answers true, not
        // on each toggle.
        if (m_transparency.setRequested(on))
            applyTransparency();
    });
    connect(m_opacityOn, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setBool(on, QStringLiteral("slideshowOpacityEnabled"));
        applyOptions();
    });
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        m_defaults.setInteger(value, QStringLiteral("slideshowOpacityValue"));
        m_opacityLabel->setText(tr("%1 %").arg(value));
        applyOptions();
    });
    connect(m_kerning, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setBool(on, QStringLiteral("slideshowKerningEnabled"));
        applyOptions();
    });
    connect(m_trackingOn, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setBool(on, QStringLiteral("slideshowTrackingEnabled"));
        m_tracking->setEnabled(on);
        applyOptions();
    });
    connect(m_tracking, &QSpinBox::valueChanged, this, [this](int value) {
        m_defaults.setInteger(value, QStringLiteral("slideshowTrackingValue"));
        applyOptions();
    });
    connect(m_textColor, &ColorWell::colorChanged, this, [this](const QColor &color) {
        m_settings.setTextColor(color);
        applyOptions();
    });
    connect(m_backgroundColor, &ColorWell::colorChanged, this, [this](const QColor &color) {
        m_settings.setBackgroundColor(color);
        applyOptions();
    });
    connect(m_alignment, &AlignmentSegments::alignmentChosen, this, [this](int tag) {
        m_settings.setAlignment(tag);
        applyOptions();
    });
    connect(m_alignment, &AlignmentSegments::justificationChosen, this, [this](int tag) {
        m_settings.setJustification(tag);
        applyOptions();
    });
    // The clicked signal comes once for a choice. With toggled, one choice would run the handler
    // twice, for the button going on and for the one going off, and the setChecked call above
    // could trigger it too once connected.
    for (QRadioButton *radio : {m_leadingPercentOn, m_leadingPointsOn})
        connect(radio, &QRadioButton::clicked, this, [this, radio] {
            m_settings.setLeadingType(radio == m_leadingPointsOn ? DetailedPreviewSettings::LeadingPoints
                                                                 : DetailedPreviewSettings::LeadingPercent);
            applyOptions();
        });
    connect(m_leadingPercent, &QSpinBox::valueChanged, this, [this](int value) {
        m_settings.setLeadingPercent(value);
        applyOptions();
    });
    connect(m_leadingPoints, &QSpinBox::valueChanged, this, [this](int value) {
        m_settings.setLeadingPoints(double(value));
        applyOptions();
    });
    connect(m_mini, &QToolButton::toggled, this, [this](bool on) {
        m_defaults.setBool(on, kMiniKey);
        setMiniControllerEnabled(on);
    });
    // The toggled signal comes only on a change: a stored true runs the handler above, a stored
    // false does not. The direct call after this line applies the state in both cases.
    m_mini->setChecked(m_defaults.boolForKey(kMiniKey));
    setMiniControllerEnabled(m_mini->isChecked());
    applyOptions();
    resize(900, 600);
}

// Also called from outside, so it sets the button as well as the widgets. The font name, the
// preview and the navigation are not in m_options and stay as they are.
void SlideshowWindow::setMiniControllerEnabled(bool on)
{
    // The mini controller keeps the navigation and hides the options.
    for (QWidget *option : m_options)
        option->setVisible(!on);
    // If this changes the button, its handler stores the value and calls this method once more.
    // That second call finds the button already set, so no further signal comes and the recursion
    // ends.
    m_mini->setChecked(on);
}

void SlideshowWindow::startWithFonts(const FontList &fonts)
{
    if (!m_slideshow.start(fonts)) {
        QApplication::beep();
        return;
    }
    // Asked after start, so that the answer is about the new list. The controls are set on each
    // successful start: a list that cannot be stepped through disables them, and a later one that
    // can enables them again.
    const bool several = m_slideshow.canNavigate();
    for (QWidget *control : {static_cast<QWidget *>(m_prev), static_cast<QWidget *>(m_play),
                             static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_interval),
                             static_cast<QWidget *>(m_loop)})
        control->setEnabled(several);
    show();
    raise();
}

// Runs when the slideshow changes its font and after each edit of the text. A null font leaves the
// last name and preview in place.
void SlideshowWindow::showFont(const FontPtr &font)
{
    if (!font)
        return;
    m_name->setText(font->fullName());
    // The false turns the waterfall off, and the empty list asks for no font features. Size,
    // colours and spacing are not passed, as applyOptions has already set them on the preview.
    m_preview->setFont(TextEngine::FaceCache::shared().faceForFont(font), m_text->toPlainText(),
                       false, {});
}

// Carries the stored options to the preview. The setters on the layout do not show by themselves;
// the reloadAndDisplay at the end measures and repaints once for all of them, so new options
// belong before it.
void SlideshowWindow::applyOptions()
{
    TextPreviewLayout &layout = m_preview->layout();
    layout.setFontSize(SlideshowOptions::fontSize(m_defaults));
    const SlideshowOptions::Leading leading = SlideshowOptions::leading(m_defaults);
    // A fixed pitch above 0 is a line height: 18 sets a height of 18. A fixed pitch of 0 falls
    // through to the factor 1.0, and a pitch that is not fixed is itself the factor, so 1.2 sets
    // 1.2.
    if (leading.fixed && leading.value > 0)
        layout.setLineHeight(leading.value);
    else
        layout.setLineHeightFactor(leading.fixed ? 1.0 : leading.value);
    layout.setKerning(m_defaults.boolForKey(QStringLiteral("slideshowKerningEnabled")));
    layout.setTracking(SlideshowOptions::tracking(m_defaults));
    // An alignment of -1 means that none is chosen and the justification counts instead. Only one
    // of the two is set.
    if (m_settings.alignment() != -1)
        layout.setAlignment(m_settings.alignment());
    else
        layout.setJustification(m_settings.justification());
    // Only the number field of the chosen kind of line pitch can be edited.
    const bool points = m_leadingPointsOn->isChecked();
    m_leadingPercent->setEnabled(!points);
    m_leadingPoints->setEnabled(points);
    m_preview->setTextColor(m_settings.textColor());
    // Without a frame the preview has to be fully transparent to let the desktop through.
    // Otherwise the opacity comes in here: its controls only store their values in the defaults,
    // which backgroundColor is given.
    m_preview->setBackgroundColor(m_transparency.isFrameless()
                                      ? QColor(Qt::transparent)
                                      : SlideshowOptions::backgroundColor(m_defaults));
    m_preview->reloadAndDisplay();
}

// Brings the window into line with the state m_transparency already holds. Callers change that
// state first and call this only when told that it matters.
void SlideshowWindow::applyTransparency()
{
    const bool frameless = m_transparency.isFrameless();
    // Both are read before the window flag changes, because setWindowFlag hides a visible window
    // and can move it.
    const bool shown = isVisible();
    const QRect frame = geometry();
    setWindowFlag(Qt::FramelessWindowHint, frameless);
    setAutoFillBackground(!frameless);
    m_controls->setVisible(!frameless);
    m_preview->setFrameShape(frameless ? QFrame::NoFrame : QFrame::StyledPanel);
    m_preview->setVerticalScrollBarPolicy(frameless ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The background colour depends on the frameless state, so the options are applied again.
    applyOptions();
    // Puts the window back where it was. One that was not visible before stays hidden.
    if (shown) {
        setGeometry(frame);
        show();
    }
}

void SlideshowWindow::paintEvent(QPaintEvent *event)
{
    // A translucent window paints no background of its own: outside transparent mode it gets
    // the window colour, so that the controls' labels stay readable.
    if (!m_transparency.isFrameless()) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
    }
    QWidget::paintEvent(event);
}

void SlideshowWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Only a true answer changes the window, since changing its flags hides it and shows it again.
    if (m_transparency.mouseEntered())
        applyTransparency();
}

void SlideshowWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_transparency.mouseLeft())
        applyTransparency();
}

void SlideshowWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that the text field does not use come up to the window. While someone is typing, they
    // must not step or pause the slideshow.
    if (m_text->hasFocus())
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Space:
        m_slideshow.pauseOrContinue();
        return;
    case Qt::Key_Right:
        m_slideshow.nextFont();
        return;
    case Qt::Key_Left:
        m_slideshow.previousFont();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SlideshowWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window unless it is set to be deleted, so without this the timer
    // could go on stepping through fonts out of sight.
    m_slideshow.stopTimer();
    event->accept();
}
