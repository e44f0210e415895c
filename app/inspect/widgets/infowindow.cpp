/*
 * Shows one face at a time out of a list of fonts, in a window with a summary tab and tabs for
 * characters, a detailed preview and kerning. m_state holds the list and the position in it; the
 * arrows, the pop-up, showFonts() and library notices change it, and showCurrentFont() then
 * refills the summary. The other tabs are built by ensureTab() when first needed and filled by
 * prepareShownTab(), guarded by m_prepared and m_featuresPrepared, which a change of face clears.
 * A face that has to be converted arrives later through faceArrived(), which clears both flags and
 * fills the shown tab again.
 */
#include "inspect/widgets/infowindow.h"
#include "library/filemanager.h"

#include "inspect/facerequest.h"
#include "inspect/fontnamesmodel.h"
#include "inspect/featureselector.h"
#include "inspect/informationrow.h"
#include "inspect/detailedpreviewsettings.h"
#include "inspect/previewtextchoice.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/widgets/alignmentsegments.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/colorwell.h"
#include "inspect/widgets/enlargedglyphview.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/kerningmatrixview.h"
#include "inspect/widgets/kerningpairview.h"
#include "inspect/widgets/opentypefeatureview.h"
#include "inspect/widgets/previewtextdialog.h"
#include "inspect/widgets/textpreviewview.h"
#include "activation/fontcontroller.h"
#include "additions/notificationcenter.h"
#include "additions/widgets/steadytoolbutton.h"
#include "fontfile/fontfileinfowrapper.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/fontlanguagecontroller.h"
#include "platform/workspace.h"
#include "sets/widgets/classificationoutlines.h"
#include "print/textengine.h"
#include "additions/userdefaults.h"
#include "additions/widgets/itemlayoutstyle.h"
#include "additions/widgets/steadyitemview.h"
#include "additions/widgets/windowgeometry.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLocale>
#include <QRadioButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QScrollArea>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// These name values kept in the user's defaults, so a changed key no longer finds what was stored
// under the old one.
const QString kWaterfallTextKey = QStringLiteral("infoWaterfallText");
const QString kKerningSizeKey = QStringLiteral("infoKerningFontSize");
const QString kKerningFilterKey = QStringLiteral("infoKerningFilterText");

// A language of the face, its tip (the characters the language needs) read when first asked
// for: a face of a hundred languages would otherwise read them all as it is shown.
class LanguageItem : public QListWidgetItem
{
public:
    // Handing the list to the base constructor appends the item and makes the list its owner,
    // which is why showCurrentFont() can create items without keeping a pointer.
    LanguageItem(const QString &name, QListWidget *list) : QListWidgetItem(name, list) {}

    QVariant data(int role) const override
    {
        if (role != Qt::ToolTipRole)
            return QListWidgetItem::data(role);
        // An unset optional means not read yet. A language whose tip is an empty text still counts
        // as read and is not looked up a second time. The member is mutable because data() is
        // const.
        if (!m_tip) {
            const FontLanguageController &languages = FontLanguageController::sharedController();
            m_tip = languages.neededCharactersForLanguageId(languages.langaugeIdForName(text()));
        }
        return *m_tip;
    }

private:
    mutable std::optional<QString> m_tip;
};

// The application's icon without its sizes above 256 pixels. Every size goes to the window
// manager as the window is made; the 512-pixel one alone is a megabyte, for a window that
// never shows it.
QIcon windowIconOfPanel()
{
    // The reduced icon is kept for as long as the application icon has the same cache key. A null
    // application icon has the key 0, the starting value here, so the empty icon is returned at
    // once.
    static qint64 madeFrom = 0;
    static QIcon icon;
    const QIcon application = QApplication::windowIcon();
    if (application.cacheKey() == madeFrom)
        return icon;
    madeFrom = application.cacheKey();
    icon = QIcon();
    for (const QSize &size : application.availableSizes())
        if (size.width() <= 256 && size.height() <= 256)
            icon.addPixmap(application.pixmap(size));
    // An application icon that lists no sizes, or only larger ones, leaves nothing to copy; it is
    // then used whole.
    if (icon.isNull())
        icon = application;
    return icon;
}

} // namespace

// m_collections is made from m_madeWithHiddenRanges, and members are initialised in the order of
// their declaration, so the class has to declare the ranges first. The same copy of the ranges
// later tells isCurrent() whether the setting has changed since the window was made.
InfoWindow::InfoWindow(UserDefaults &defaults, InfoWindowManager *manager, const QRect &frame,
                       QWidget *parent, Services services)
    : QWidget(parent, Qt::Window), m_defaults(defaults), m_manager(manager), m_state(defaults),
      m_waterfall(defaults), m_previewSettings(defaults),
      m_madeWithHiddenRanges(defaults.objectForKey(InfoWindowManager::hiddenRangesKey()).toStringList()),
      m_services(std::move(services)),
      m_collections(CharacterCollections::standardCollections(), m_madeWithHiddenRanges)
{
    // Closing only hides the window. factory() hands windows out as unique pointers, so a deletion
    // by Qt on close would leave their owner with a dangling one.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The native window takes the icon its window holds when it is made, else the
    // application's with every size: the window is made now to hold this one already.
    setAttribute(Qt::WA_NativeWindow);
    setWindowIcon(windowIconOfPanel());
    setMinimumSize(790, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *bar = new QHBoxLayout;
    m_prev = new SteadyToolButton(this);
    m_prev->setArrowType(Qt::LeftArrow);
    m_prev->setToolTip(tr("Previous Font"));
    m_prev->setAccessibleName(tr("Previous Font"));
    m_next = new SteadyToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(tr("Next Font"));
    m_next->setAccessibleName(tr("Next Font"));
    m_fontPopUp = new QComboBox(this);
    m_fontNames = new FontNamesModel(m_fontPopUp);
    m_fontPopUp->setModel(m_fontNames);
    // The width follows from a fixed count of 24 characters. Fitting the box to its contents would
    // measure the names of the whole list.
    m_fontPopUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontPopUp->setMinimumContentsLength(24);
    m_keepFront = new QCheckBox(tr("Keep in Front"), this);
    m_status = new QCheckBox(tr("Activated"), this);
    bar->addWidget(m_prev);
    bar->addWidget(m_fontPopUp, 1);
    bar->addWidget(m_next);
    bar->addSpacing(12);
    bar->addWidget(m_status);
    bar->addWidget(m_keepFront);
    layout->addLayout(bar);
    m_conversionStatus = new QLabel(this);
    m_conversionStatus->setObjectName(QStringLiteral("conversionStatus"));
    m_conversionStatus->setWordWrap(true);
    m_conversionStatus->hide();
    layout->addWidget(m_conversionStatus);
    m_faceRequest = new FaceRequest(this);
    connect(m_faceRequest, &FaceRequest::finished, this, &InfoWindow::faceArrived);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildSummaryTab(), tr("Summary"));
    // The other pages hold nothing until shown: most openings never leave the summary.
    for (const QString &title : {tr("Characters"), tr("Detailed Preview"), tr("Kerning")}) {
        auto *page = new QWidget;
        (new QVBoxLayout(page))->setContentsMargins(0, 0, 0, 0);
        // The index from addTab() is the number ensureTab() looks up later. The order of the
        // titles therefore has to match kCharactersTab, kPreviewTab and kKerningTab as well as the
        // names in InfoWindowState::tabs().
        m_unbuilt[m_tabs->addTab(page, title)] = page;
    }
    layout->addWidget(m_tabs, 1);

    connect(m_prev, &QToolButton::clicked, this, &InfoWindow::previousFont);
    connect(m_next, &QToolButton::clicked, this, &InfoWindow::nextFont);
    // activated comes from a choice by the user only, so the setCurrentIndex() in
    // showCurrentFont() does not lead back here.
    connect(m_fontPopUp, &QComboBox::activated, this, [this](int index) {
        if (m_state.select(index))
            showCurrentFont(true);
    });
    // Clicked, not toggled: the box also follows activations made elsewhere.
    connect(m_status, &QCheckBox::clicked, this, &InfoWindow::activateOrDeactivateFont);
    connect(m_keepFront, &QCheckBox::toggled, this, [this](bool on) {
        // Changing a window flag hides a shown window, so its visibility is read before the change
        // and restored after it. A window still hidden stays hidden.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            show();
    });
    // Connected after the pages are added: adding the first page makes it current and emits this
    // signal, which would run the handler before any font is loaded.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_state.selectTab(InfoWindowState::tabs().value(index));
        ensureTab(index);
        // A list being loaded shows its face on the tab next, once.
        if (!m_state.isLoading())
            prepareShownTab();
    });

    // The functions given to the center capture this window, so the destructor has to take the
    // observers out again; a later notice would otherwise call into a destroyed window.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("ActivationStateOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) {
                           setActivationStateForCurrentFont(true);
                       });
    center.addObserver(this, QStringLiteral("NumberOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) { refreshFontPopUp(); });
    for (const char *name : {"SourceItemContentDidChange", "SourceItemTitleChanged"})
        center.addObserver(this, QLatin1String(name),
                           [this](const QVariant &, const QVariantMap &) { refreshContainedIn(); });

    WindowGeometry::place(this, frame.isNull() ? QRect() : frame, defaultSize(), parent);
}

InfoWindow::~InfoWindow() { NotificationCenter::defaultCenter().removeObserver(this); }

// It is const because const accessors such as kerningDetails() need the controls of a tab that may
// not exist yet. The range check keeps the summary, which is built in the constructor, and an
// index of -1 away from m_unbuilt.
void InfoWindow::ensureTab(int tab) const
{
    // Building adds controls and models, not what the window shows of its face.
    if (tab > kSummaryTab && tab < kTabCount && m_unbuilt[tab])
        const_cast<InfoWindow *>(this)->buildTab(tab);
}

void InfoWindow::buildTab(int tab)
{
    // The entry is cleared before the page is filled, so an ensureTab() for the same tab during
    // the build returns at once instead of building it twice.
    QWidget *page = std::exchange(m_unbuilt[tab], nullptr);
    QWidget *content = tab == kCharactersTab ? buildCharactersTab(page)
                       : tab == kPreviewTab  ? buildPreviewTab(page)
                                             : buildKerningTab(page);
    page->layout()->addWidget(content);
    // On a page already shown, the content shows in this frame, not after a queued call.
    content->show();
}

InfoWindowManager::WindowFactory InfoWindow::factory(UserDefaults &defaults, Services services)
{
    // The services are copied into the function, but the defaults are captured by reference and
    // have to outlive it.
    return [&defaults, services](const QRect &frame, InfoWindowManager &manager) {
        return std::make_unique<InfoWindow>(defaults, &manager, frame, nullptr, services);
    };
}

QWidget *InfoWindow::buildSummaryTab()
{
    auto *page = new QSplitter(Qt::Horizontal, this);
    page->setChildrenCollapsible(false);
    m_summary = new InformationPanel(page);
    // The panel outlives each face it shows, so it gets a function that names the current face
    // instead of one fixed font. showCurrentFont() flushes pending edits before it fills the panel
    // for the next face.
    m_summary->routeEditsTo([this] { return currentFont(); });
    m_summary->setMinimumWidth(360);

    auto *side = new QWidget(page);
    side->setMinimumWidth(250);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(8, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    m_temporarySet = new QPushButton(tr("Add to Ad hoc Set"), side);
    m_reveal = new QPushButton(tr("Show in File Manager"), side);
    buttons->addWidget(m_temporarySet);
    buttons->addWidget(m_reveal);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(tr("Classification:"), side));
    m_classification = new ClassificationOutlines(side);
    layout->addWidget(m_classification, 2);
    layout->addWidget(new QLabel(tr("Languages:"), side));
    m_languages = new SteadyItemView<QListWidget>(side);
    // The same language names in every window: their places and cells are kept.
    m_languages->setStyle(ItemLayoutStyle::shared());
    m_languages->setObjectName(QStringLiteral("languages"));
    m_languages->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_languages, 1);
    page->addWidget(m_summary);
    page->addWidget(side);
    // Room beyond the summary's goes to the classification lists, whose titles it keeps whole.
    page->setStretchFactor(0, 0);
    page->setStretchFactor(1, 1);
    connect(m_temporarySet, &QPushButton::clicked, this, &InfoWindow::addToTemporarySet);
    connect(m_reveal, &QPushButton::clicked, this, &InfoWindow::revealInFileManager);
    return page;
}

QWidget *InfoWindow::buildPreviewTab(QWidget *parent)
{
    auto *page = new QSplitter(Qt::Horizontal, parent);
    page->setChildrenCollapsible(false);
    auto *left = new QWidget(page);
    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *controls = new QHBoxLayout;
    m_previewMode = new QComboBox(left);
    m_previewMode->addItems({tr("Text"), tr("Waterfall")});
    m_previewSize = new QSpinBox(left);
    m_previewSize->setRange(int(InfoWindowState::kMinimumPreviewSize),
                            int(InfoWindowState::kMaximumPreviewSize));
    m_previewSize->setSuffix(tr(" pt"));
    // The range has to be set first, since a spin box clamps its value to 0 to 99 by default.
    // valueChanged is connected further down, so showing the stored size does not store it again.
    m_previewSize->setValue(m_previewSettings.fontSize());
    m_previewSize->setAccessibleName(tr("Preview Size"));
    m_previewText = new QLineEdit(left);
    m_previewText->setPlaceholderText(tr("Preview Text"));
    const QString text = m_defaults.stringForKey(PreviewTextChoice::sampleTextKey());
    m_previewText->setText(text.isEmpty() ? QStringLiteral("The quick brown fox jumps over the lazy dog")
                                          : text);
    m_textButton = new QPushButton(tr("Text…"), left);
    controls->addWidget(m_previewMode);
    controls->addWidget(m_previewText, 1);
    controls->addWidget(m_textButton);
    controls->addWidget(m_previewSize);
    layout->addLayout(controls);
    m_preview = new TextPreviewView(left);
    layout->addWidget(m_preview, 1);

    auto *side = new QWidget(page);
    // The preview keeps 500 points; the panel 250, or 310 for the longer French labels.
    left->setMinimumWidth(500);
    side->setMinimumWidth(QLocale().language() == QLocale::French ? 310 : 250);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(8, 0, 0, 0);
    // buildPreviewSettings() ends by applying the stored settings to m_preview and reads
    // m_previewSize, so both have to exist by now.
    buildPreviewSettings(side, sideLayout);
    sideLayout->addWidget(new QLabel(tr("Waterfall sizes:"), side));
    m_waterfallList = new QListWidget(side);
    m_waterfallList->setMaximumHeight(150);
    sideLayout->addWidget(m_waterfallList);
    auto *sizeButtons = new QHBoxLayout;
    auto *add = new QPushButton(tr("Add"), side);
    m_waterfallRemove = new QPushButton(tr("Remove"), side);
    auto *reset = new QPushButton(tr("Reset"), side);
    sizeButtons->addWidget(add);
    sizeButtons->addWidget(m_waterfallRemove);
    sizeButtons->addWidget(reset);
    sizeButtons->addStretch(1);
    sideLayout->addLayout(sizeButtons);
    sideLayout->addWidget(new QLabel(tr("Features:"), side));
    auto *featureScroll = new QScrollArea(side);
    featureScroll->setWidgetResizable(true);
    m_features = new QWidget(featureScroll);
    (new QVBoxLayout(m_features))->setAlignment(Qt::AlignTop);
    featureScroll->setWidget(m_features);
    sideLayout->addWidget(featureScroll, 1);
    page->addWidget(left);
    page->addWidget(side);
    page->setStretchFactor(0, 1);
    fillWaterfallSizes();

    connect(m_previewMode, &QComboBox::currentIndexChanged, this, [this] { rebuildPreview(); });
    connect(m_previewSize, &QSpinBox::valueChanged, this, [this](int size) { setPreviewSize(size); });
    // textEdited reports typing only. The setText() calls in rebuildPreview() and
    // showTextCustomization() therefore neither store anything nor start another rebuild from
    // here.
    connect(m_previewText, &QLineEdit::textEdited, this, [this](const QString &edited) {
        const bool waterfall = m_previewMode->currentIndex() == 1;
        // One field serves both modes, each with its own key, so typing in the waterfall leaves
        // the stored sample text alone.
        m_defaults.setString(edited, waterfall ? kWaterfallTextKey : PreviewTextChoice::sampleTextKey());
        rebuildPreview();
    });
    connect(m_textButton, &QPushButton::clicked, this, &InfoWindow::showTextCustomization);
    connect(m_preview, &TextPreviewView::textCustomizationRequested, this,
            &InfoWindow::showTextCustomization);
    connect(m_waterfallList, &QListWidget::currentRowChanged, this, [this](int row) {
        m_waterfallRemove->setEnabled(m_waterfall.canRemove(row));
    });
    connect(m_waterfallList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = m_waterfallList->row(item);
        bool ok = false;
        const int value = item->text().toInt(&ok);
        // edit() gives the row to select for the new size, or a negative number when it refuses
        // the value; text that is no whole number never reaches it. The list is filled again in
        // either case, which removes a refused text. That also deletes the item passed in, so the
        // row is read beforehand and the item looked up anew.
        const int edited = ok ? m_waterfall.edit(row, value) : -1;
        if (edited < 0)
            QApplication::beep();
        fillWaterfallSizes();
        if (edited >= 0)
            m_waterfallList->setCurrentRow(edited);
        else if (QListWidgetItem *again = m_waterfallList->item(row))
            m_waterfallList->editItem(again);
        rebuildPreview();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // The new size is opened for typing at once. The list has to be filled before that,
        // because the item of the returned row does not exist until then.
        const int row = m_waterfall.add();
        fillWaterfallSizes();
        m_waterfallList->setCurrentRow(row);
        if (QListWidgetItem *item = m_waterfallList->item(row))
            m_waterfallList->editItem(item);
        rebuildPreview();
    });
    connect(m_waterfallRemove, &QPushButton::clicked, this, [this] {
        if (m_waterfall.remove(m_waterfallList->currentRow())) {
            fillWaterfallSizes();
            rebuildPreview();
        }
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        // Cancel is the default button, so pressing Enter without choosing keeps the sizes.
        if (QMessageBox::critical(this, tr("Warning"), tr("Do you really want to reset the settings?"),
                                  QMessageBox::Reset | QMessageBox::Cancel, QMessageBox::Cancel)
            != QMessageBox::Reset)
            return;
        m_waterfall.reset();
        fillWaterfallSizes();
        rebuildPreview();
    });
    return page;
}

void InfoWindow::fillWaterfallSizes()
{
    // Clearing the list and changing an item's flags emit currentRowChanged and itemChanged, which
    // the handlers would take for edits by the user. With the signals blocked, the Remove button
    // has to be set by hand at the end.
    const QSignalBlocker blocker(m_waterfallList);
    m_waterfallList->clear();
    for (int size : m_waterfall.sizes()) {
        auto *item = new QListWidgetItem(QString::number(size), m_waterfallList);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_waterfallRemove->setEnabled(m_waterfall.canRemove(m_waterfallList->currentRow()));
}

// Each control gets its stored value before it is connected, so showing the settings does not
// write them back. The stored values go into the preview last, once the controls that the apply
// methods read are there.
void InfoWindow::buildPreviewSettings(QWidget *side, QVBoxLayout *layout)
{
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_textColorWell = new ColorWell(side);
    m_textColorWell->setAccessibleName(tr("Text Colour"));
    m_textColorWell->setColor(m_previewSettings.textColor());
    m_backgroundWell = new ColorWell(side);
    m_backgroundWell->setAccessibleName(tr("Background Colour"));
    m_backgroundWell->setColor(m_previewSettings.backgroundColor());
    auto *colours = new QHBoxLayout;
    colours->addWidget(m_textColorWell);
    colours->addWidget(new QLabel(tr("Background:"), side));
    colours->addWidget(m_backgroundWell);
    colours->addStretch(1);
    form->addRow(tr("Text:"), colours);

    m_opacityBox = new QCheckBox(tr("Opacity"), side);
    m_opacityBox->setChecked(m_previewSettings.opacityEnabled());
    m_opacityField = new QSpinBox(side);
    m_opacityField->setAccessibleName(tr("Opacity"));
    m_opacityField->setRange(0, 100);
    m_opacityField->setSuffix(QStringLiteral(" %"));
    m_opacityField->setValue(m_previewSettings.opacity());
    m_opacityField->setEnabled(m_opacityBox->isChecked());
    auto *opacity = new QHBoxLayout;
    opacity->addWidget(m_opacityBox);
    opacity->addWidget(m_opacityField);
    opacity->addStretch(1);
    form->addRow(QString(), opacity);

    m_alignment = new AlignmentSegments(side);
    form->addRow(tr("Alignment:"), m_alignment);

    m_kerningBox = new QCheckBox(tr("Kerning"), side);
    m_kerningBox->setChecked(m_previewSettings.kerning());
    // The box stays disabled until a face with kerning pairs has been read; applyKerningRule()
    // decides from then on.
    m_kerningBox->setEnabled(false);
    form->addRow(QString(), m_kerningBox);

    auto *leading = new QGridLayout;
    m_leadingPercentRadio = new QRadioButton(tr("Percent"), side);
    m_leadingPointsRadio = new QRadioButton(tr("Points"), side);
    m_leadingPercent = new QSpinBox(side);
    m_leadingPercent->setAccessibleName(tr("Leading in Percent"));
    m_leadingPercent->setRange(1, 10000);
    m_leadingPercent->setValue(m_previewSettings.leadingPercent());
    m_leadingPoints = new QDoubleSpinBox(side);
    m_leadingPoints->setAccessibleName(tr("Leading in Points"));
    m_leadingPoints->setRange(0, 10000);
    m_leadingPoints->setDecimals(1);
    // A spin box shows its special text at the minimum of its range, which is why the range starts
    // at 0. applyLeading() takes that 0 as the face's own line pitch.
    m_leadingPoints->setSpecialValueText(DetailedPreviewSettings::leadingPointsText(0));
    m_leadingPoints->setValue(m_previewSettings.leadingPoints());
    // Radio buttons with the same parent exclude one another, so checking one is enough.
    if (m_previewSettings.leadingType() == DetailedPreviewSettings::LeadingPoints)
        m_leadingPointsRadio->setChecked(true);
    else
        m_leadingPercentRadio->setChecked(true);
    leading->addWidget(m_leadingPercentRadio, 0, 0);
    leading->addWidget(m_leadingPercent, 0, 1);
    leading->addWidget(m_leadingPointsRadio, 1, 0);
    leading->addWidget(m_leadingPoints, 1, 1);
    form->addRow(tr("Leading:"), leading);

    m_trackingBox = new QCheckBox(tr("Tracking"), side);
    m_trackingBox->setChecked(m_previewSettings.trackingEnabled());
    m_tracking = new QSpinBox(side);
    m_tracking->setAccessibleName(tr("Tracking"));
    m_tracking->setRange(-1000, 1000);
    m_tracking->setValue(m_previewSettings.trackingValue());
    auto *tracking = new QHBoxLayout;
    tracking->addWidget(m_trackingBox);
    tracking->addWidget(m_tracking);
    tracking->addStretch(1);
    form->addRow(QString(), tracking);
    layout->addLayout(form);

    connect(m_textColorWell, &ColorWell::colorChanged, this, [this](const QColor &color) {
        m_previewSettings.setTextColor(color);
        m_preview->setTextColor(color);
    });
    connect(m_backgroundWell, &ColorWell::colorChanged, this, [this](const QColor &color) {
        m_previewSettings.setBackgroundColor(color);
        applyBackground();
    });
    connect(m_opacityBox, &QCheckBox::toggled, this, [this](bool on) {
        m_previewSettings.setOpacityEnabled(on);
        m_opacityField->setEnabled(on);
        applyBackground();
    });
    connect(m_opacityField, &QSpinBox::valueChanged, this, [this](int value) {
        m_previewSettings.setOpacity(value);
        applyBackground();
    });
    connect(m_alignment, &AlignmentSegments::alignmentChosen, this, [this](int tag) {
        m_previewSettings.setAlignment(tag);
        applyAlignment(tag, -1);
    });
    connect(m_alignment, &AlignmentSegments::justificationChosen, this, [this](int tag) {
        m_previewSettings.setJustification(tag);
        applyAlignment(-1, tag);
    });
    connect(m_kerningBox, &QCheckBox::toggled, this, [this](bool on) {
        m_previewSettings.setKerning(on);
        m_preview->layout().setKerning(on);
        m_preview->reloadAndDisplay();
    });
    // clicked comes once for a choice by the user, while toggled would also come from the button
    // being switched off.
    for (QRadioButton *radio : {m_leadingPercentRadio, m_leadingPointsRadio})
        connect(radio, &QRadioButton::clicked, this, [this, radio] {
            m_previewSettings.setLeadingType(radio == m_leadingPointsRadio
                                                 ? DetailedPreviewSettings::LeadingPoints
                                                 : DetailedPreviewSettings::LeadingPercent);
            applyLeading();
        });
    connect(m_leadingPercent, &QSpinBox::valueChanged, this, [this](int value) {
        m_previewSettings.setLeadingPercent(value);
        applyLeading();
    });
    connect(m_leadingPoints, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        m_previewSettings.setLeadingPoints(value);
        applyLeading();
    });
    connect(m_trackingBox, &QCheckBox::toggled, this, [this](bool on) {
        m_previewSettings.setTrackingEnabled(on);
        applyTracking();
    });
    connect(m_tracking, &QSpinBox::valueChanged, this, [this](int value) {
        m_previewSettings.setTrackingValue(value);
        applyTracking();
    });

    m_preview->setTextColor(m_previewSettings.textColor());
    m_preview->layout().setKerning(m_previewSettings.kerning());
    m_preview->layout().setFontSize(m_previewSize->value());
    applyAlignment(m_previewSettings.alignment(), m_previewSettings.justification());
    applyBackground();
    applyLeading();
    applyTracking();
}

void InfoWindow::applyBackground()
{
    m_preview->setBackgroundColor(m_previewSettings.effectiveBackgroundColor());
}

// Just one of the two values reaches the layout: an alignment other than -1 wins, else the
// justification is set. applyAlignment(2, -1) sets alignment 2 and applyAlignment(-1, 1) sets
// justification 1, while the segments are given both numbers.
void InfoWindow::applyAlignment(int alignment, int justification)
{
    m_alignment->setState(alignment, justification);
    if (alignment != -1)
        m_preview->layout().setAlignment(alignment);
    else
        m_preview->layout().setJustification(justification);
    m_preview->reloadAndDisplay();
}

void InfoWindow::applyLeading()
{
    const bool points = m_leadingPointsRadio->isChecked();
    // The field of the unit not in use is only disabled; it keeps its number for when its unit is
    // chosen again.
    m_leadingPercent->setEnabled(!points);
    m_leadingPoints->setEnabled(points);
    if (points) {
        const double value = m_previewSettings.leadingPoints();
        if (value > 0)
            m_preview->layout().setLineHeight(value);
        else
            m_preview->layout().setLineHeightFactor(1.0); // "Auto": the face's own pitch
    } else {
        // The setting is a percentage and the layout takes a factor, so 120 becomes 1.2.
        m_preview->layout().setLineHeightFactor(m_previewSettings.leadingPercent() / 100.0);
    }
    m_preview->reloadAndDisplay();
}

void InfoWindow::applyTracking()
{
    m_tracking->setEnabled(m_trackingBox->isChecked());
    m_preview->layout().setTracking(m_previewSettings.effectiveTracking());
    // The lock on the kerning box is worked out again after each change of the tracking. Passing
    // true lets a switch of the box that follows from it be stored as well.
    applyKerningRule(true);
}

// A face without pairs has the box off and disabled, a locked one has it on and disabled, and
// otherwise the box is free and shows the stored setting. With store set, a resulting change of
// the box is written back, but not for a face without pairs: passing such a face while browsing
// leaves the user's choice as it was.
void InfoWindow::applyKerningRule(bool store)
{
    const bool locked = m_previewSettings.kerningLocked(m_hasKerningPairs);
    const bool before = m_kerningBox->isChecked();
    // The handler of toggled would store the state forced here, whatever the store argument says.
    const QSignalBlocker blocker(m_kerningBox);
    if (!m_hasKerningPairs) {
        m_kerningBox->setEnabled(false);
        m_kerningBox->setChecked(false);
    } else if (locked) {
        m_kerningBox->setEnabled(false);
        m_kerningBox->setChecked(true);
    } else {
        m_kerningBox->setEnabled(true);
        m_kerningBox->setChecked(m_previewSettings.kerning());
    }
    if (store && m_hasKerningPairs && before != m_kerningBox->isChecked())
        m_previewSettings.setKerning(m_kerningBox->isChecked());
    m_preview->layout().setKerning(m_kerningBox->isChecked());
    m_preview->reloadAndDisplay();
}

void InfoWindow::showTextCustomization()
{
    ensureTab(kPreviewTab);
    // The waterfall has a text of its own under another key, so the dialog is for the text mode
    // only.
    if (m_previewMode->currentIndex() == 1)
        return;
    PreviewTextChoice choice(m_defaults);
    // With no sample stored, the dialog starts from the text now in the field.
    if (choice.sampleText().isEmpty())
        choice.setSampleText(m_previewText->text());
    PreviewTextDialog dialog(choice, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A cancelled dialog returns before this, so its choices are dropped. The field takes the new
    // text only when the sample is the source; for other sources rebuildPreview() disables the
    // field and draws the text of the choice.
    dialog.takeOver();
    if (choice.source() == PreviewTextChoice::PreviewSample)
        m_previewText->setText(choice.sampleText());
    rebuildPreview();
}

void InfoWindow::setUpFeatureViews()
{
    // The views of the face before go first, since featureSettings() reads its selections from
    // this list. Deleting a view also takes it out of the layout and ends its connection.
    qDeleteAll(m_featureViews);
    m_featureViews.clear();
    const FontPtr font = currentFont();
    const TextEngine::FacePtr face = font && m_analysis ? m_face : nullptr;
    // Kerning can be switched only for a face that has pairs.
    m_hasKerningPairs = m_analysis && m_analysis->kerningPairs() && m_analysis->kerningPairs()->size() > 0;
    // This comes before the early return, so that a missing face switches the kerning box off too.
    applyKerningRule(false);
    if (!face)
        return;
    for (const OpenTypeFeatureGroup &group : OpenTypeFeatureGroup::groupsForFace(*face, &m_featurePrefs)) {
        auto *view = new OpenTypeFeatureView(group, m_features);
        m_features->layout()->addWidget(view);
        m_featureViews.append(view);
        // rebuildPreview() passes through prepareFeatures(), which returns early once
        // m_featuresPrepared is set. The view sending the signal is therefore not deleted while it
        // is still sending.
        connect(view, &OpenTypeFeatureView::featuresChanged, this, &InfoWindow::rebuildPreview);
    }
}

// The views describe their selections as pairs of an AAT type and selector, while the text engine
// wants feature settings. A pair without a matching setting is left out, so the result can be
// shorter than the selections.
QList<TextEngine::FeatureSetting> InfoWindow::featureSettings() const
{
    QList<TextEngine::FeatureSetting> settings;
    for (const OpenTypeFeatureView *view : m_featureViews)
        for (const FeatureSelection &selection : view->group().opentypeFeatureAsCoreTextArray())
            if (const auto setting = TextEngine::featureForAATSetting(uint16_t(selection.type),
                                                                      uint16_t(selection.selector)))
                settings.append(*setting);
    return settings;
}

QWidget *InfoWindow::buildKerningTab(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *controls = new QHBoxLayout;
    m_kerningFilter = new QLineEdit(page);
    m_kerningFilter->setPlaceholderText(tr("Filter"));
    m_kerningFilter->setClearButtonEnabled(true);
    m_kerningCount = new QLabel(page);
    // Room is kept for two numbers of five digits, so the filter field beside the label does not
    // change its width as the count changes.
    m_kerningCount->setMinimumWidth(m_kerningCount->fontMetrics().horizontalAdvance(QStringLiteral("00000 of 00000")));
    m_kerningCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls->addWidget(m_kerningFilter, 1);
    controls->addWidget(m_kerningCount);
    layout->addLayout(controls);
    auto *split = new QSplitter(Qt::Vertical, page);
    auto *matrices = new QSplitter(Qt::Horizontal, split);
    // Both models read the same m_kerning, one for each side of the pairs. They have to be
    // reloaded together after its analysis or its filter changes, else the two matrices show
    // different lists.
    m_kerningModel = new KerningGlyphModel(&m_kerning, KerningGlyphModel::Side::Left, this);
    m_kerningRightModel = new KerningGlyphModel(&m_kerning, KerningGlyphModel::Side::Right, this);
    m_kerningTable = new KerningMatrixView(matrices);
    m_kerningTable->setGlyphModel(m_kerningModel);
    m_kerningRight = new KerningMatrixView(matrices);
    m_kerningRight->setGlyphModel(m_kerningRightModel);
    // Each matrix follows the other, so the two halves of a pair stay level whichever one is
    // scrolled.
    m_kerningTable->setSynchronizedScrollView(m_kerningRight);
    m_kerningRight->setSynchronizedScrollView(m_kerningTable);
    auto *pairPane = new QWidget(split);
    auto *pairLayout = new QHBoxLayout(pairPane);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    m_kerningView = new KerningPairView(pairPane);
    m_kerningView->setMinimumHeight(160);
    auto *details = new QFormLayout;
    const auto detail = [&](const QString &title) {
        auto *label = new QLabel(pairPane);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->addRow(title, label);
        return label;
    };
    m_kerningLeftCharacter = detail(tr("First:"));
    m_kerningRightCharacter = detail(tr("Second:"));
    m_kerningValue = detail(tr("Kerning:"));
    m_kerningValuePerThousand = detail(tr("Per 1000 units:"));
    m_kerningUnitsPerEm = detail(tr("Units per em:"));
    m_kerningSize = new QComboBox(pairPane);
    m_kerningSize->setEditable(true);
    m_kerningSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {24, 36, 48, 72, 96, 144, 200, 288})
        m_kerningSize->addItem(tr("%1 pt").arg(size));
    const int storedSize = m_defaults.integerForKey(kKerningSizeKey);
    // Only sizes from 1 to 1000 are taken from the defaults: a stored 1000 is shown, while 0 or
    // 1200 gives 96 pt.
    m_kerningSize->setCurrentText(tr("%1 pt").arg(storedSize > 0 && storedSize <= 1000 ? storedSize : 96));
    details->addRow(tr("Size:"), m_kerningSize);
    pairLayout->addWidget(m_kerningView, 1);
    pairLayout->addLayout(details);
    split->addWidget(matrices);
    split->addWidget(pairPane);
    layout->addWidget(split, 1);
    for (KerningMatrixView *matrix : {m_kerningTable, m_kerningRight}) {
        connect(matrix, &KerningMatrixView::cellSelected, this,
                [this](int row, int column) { showKerningPair(row, column); });
    }
    // Text that holds no size changes nothing. A valid one is stored, and the cell remembered by
    // showKerningPair() is drawn again at the new size. The line edit reports when editing is
    // finished, so half-typed numbers are not stored.
    const auto sizeChanged = [this] {
        const std::optional<int> size = KerningPairList::pointSizeFromText(m_kerningSize->currentText());
        if (!size)
            return;
        m_defaults.setInteger(*size, kKerningSizeKey);
        showKerningPair(m_kerningRow, m_kerningColumn);
    };
    connect(m_kerningSize, &QComboBox::currentIndexChanged, this, sizeChanged);
    connect(m_kerningSize->lineEdit(), &QLineEdit::editingFinished, this, sizeChanged);
    // Set before textChanged is connected, so the stored filter is not written back and not
    // applied to a list that has no face yet. prepareCharactersAndKerning() applies it to the
    // pairs of the face.
    m_kerningFilter->setText(m_defaults.stringForKey(kKerningFilterKey));
    connect(m_kerningFilter, &QLineEdit::textChanged, this, [this](const QString &filter) {
        m_defaults.setString(filter, kKerningFilterKey);
        // The list is filtered before the models and the count are read from it. The cell shown
        // before may hold another pair now or lie outside the shorter list, so the first one is
        // shown.
        m_kerning.applyFilter(filter);
        m_kerningModel->reload();
        m_kerningRightModel->reload();
        m_kerningCount->setText(m_kerning.countText());
        showKerningPair(0, 0);
    });
    return page;
}

void InfoWindow::showKerningPair(int row, int column)
{
    // The cell is remembered even when it holds no pair, so a change of size can ask for it again.
    m_kerningRow = row;
    m_kerningColumn = column;
    const KerningPairList::PairDetails details = m_kerning.detailsAt(row, column);
    m_kerningLeftCharacter->setText(details.leftCharacter);
    m_kerningRightCharacter->setText(details.rightCharacter);
    m_kerningValue->setText(details.value);
    m_kerningValuePerThousand->setText(details.valuePerThousand);
    const uint16_t upem = m_kerning.unitsPerEm();
    // Without an analysis, or with a value of 0, the field is left empty instead of showing a 0.
    m_kerningUnitsPerEm->setText(m_kerning.hasAnalysis() && upem ? QString::number(upem) : QString());
    const std::optional<KerningPairList::Pair> pair = m_kerning.pairAt(row, column);
    const int size = KerningPairList::pointSizeFromText(m_kerningSize->currentText()).value_or(96);
    // When the cell holds no pair, the zeros replace the pair drawn before, which would otherwise
    // stay next to details of something else.
    if (pair)
        m_kerningView->showPair(pair->left, pair->right, pair->value, size);
    else
        m_kerningView->showPair(0, 0, 0, 0);
}

QStringList InfoWindow::kerningDetails() const
{
    // The labels read below exist only once the tab is built.
    ensureTab(kKerningTab);
    return {m_kerningLeftCharacter->text(), m_kerningRightCharacter->text(), m_kerningValue->text(),
            m_kerningValuePerThousand->text(), m_kerningUnitsPerEm->text()};
}

void InfoWindow::showFonts(const FontList &fonts, const QString &tab, int startIndex)
{
    if (!m_state.load(fonts, startIndex))
        return;
    // While loading is on, a change of tab records and builds the page but does not fill it.
    // m_face still belongs to the list shown before and is replaced only in showCurrentFont(), so
    // filling the page earlier would draw the wrong face.
    m_state.setLoading(true);
    fillFontPopUp(fonts);
    const int tabIndex = int(InfoWindowState::tabs().indexOf(tab));
    // A name that is not among the tabs opens the first one here, whereas selectTab() ignores it
    // and stays where it is.
    m_tabs->setCurrentIndex(tabIndex < 0 ? 0 : tabIndex);
    m_state.setLoading(false);
    showCurrentFont(true);
}

// Does one piece of work per call and tells whether another is left, so a caller can spread the
// steps: a hidden window answers true, true, then false. m_preparedSteps only grows, so later
// calls do nothing. A visible window returns false without using up a step.
bool InfoWindow::prepareStep()
{
    // What showing a window made now does first, so that showing this one does less.
    if (isVisible())
        return false;
    switch (m_preparedSteps++) {
    case 0:
        ensurePolished();
        if (QLayout *top = layout())
            top->activate();
        return true;
    case 1:
        // The native window with its icon.
        create();
        return true;
    case 2:
        if (QBackingStore *store = backingStore()) {
            // The memory the first paint draws into, touched now: a fresh shared buffer
            // otherwise costs that paint its page faults. Nothing of it reaches the screen.
            store->resize(size());
            const QRect all(QPoint(), size());
            store->beginPaint(all);
            if (QPaintDevice *device = store->paintDevice()) {
                QPainter painter(device);
                painter.fillRect(all, palette().window());
            }
            store->endPaint();
        }
        return false;
    default:
        return false;
    }
}

// Tells whether a window made ahead still fits the settings. The hidden ranges and waterfall sizes
// it was made with are compared with those read afresh from the defaults; a change in either, or a
// window already on screen, makes the answer false.
bool InfoWindow::isCurrent() const
{
    return !isVisible()
           && m_madeWithHiddenRanges == m_defaults.objectForKey(InfoWindowManager::hiddenRangesKey()).toStringList()
           && m_waterfall.sizes() == WaterfallSizes(m_defaults).sizes();
}

void InfoWindow::placeAt(const QRect &frame)
{
    WindowGeometry::place(this, frame, defaultSize(), parentWidget());
}

void InfoWindow::fillFontPopUp(const FontList &fonts)
{
    // The names are read as the pop-up shows them: thousands of selected faces make no items.
    m_fontNames->setFonts(fonts);
}

void InfoWindow::raiseWindow()
{
    show();
    raise();
    activateWindow();
}

// There are two ways for the shown font to be affected. Either its own container was filled by the
// download and is simply shown again, or a different container stands for the same server item
// with the same ID, and its faces replace the old ones in the list.
void InfoWindow::didDownloadServerFont(const FontContainerPtr &container)
{
    const FontPtr font = currentFont();
    const FontContainerPtr owner = font ? font->container() : nullptr;
    if (!owner || !container)
        return;
    if (owner == container) {
        showCurrentFont(false);
        return;
    }
    // The downloaded font takes the place of the one known from the server's records.
    if (!owner->isOnServer() || owner->serverItem() != container->serverItem()
        || owner->containerID() != container->containerID())
        return;
    FontList fonts = m_state.fonts();
    for (FontPtr &shown : fonts) {
        if (!shown || shown->container() != owner)
            continue;
        // Faces are matched by PostScript name. One still in the old container after the loop
        // found no match and takes the first new face: with old faces A and B and new faces A and
        // C, the old A becomes the new A, and so does B. An empty new container changes nothing.
        for (const FontPtr &face : container->fonts())
            if (face && face->psName() == shown->psName())
                shown = face;
        if (shown->container() == owner && !container->fonts().isEmpty())
            shown = container->fonts().constFirst();
    }
    // Faces were replaced in place, so the list has the same length and the old position still
    // points to the same entry.
    m_state.load(fonts, m_state.position());
    showCurrentFont(false);
}

void InfoWindow::nextFont()
{
    if (m_state.next())
        showCurrentFont(false);
}

void InfoWindow::previousFont()
{
    if (m_state.previous())
        showCurrentFont(true);
}

void InfoWindow::selectTab(const QString &tab)
{
    const int index = int(InfoWindowState::tabs().indexOf(tab));
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

void InfoWindow::showCurrentFont(bool raise)
{
    const FontPtr font = currentFont();
    if (!font)
        return;
    // Pending edits belong to the face shown so far.
    UserEditCoalescer::shared().flush();
    // The rest of the method goes on with what is known of the font already. A container that
    // arrives later comes in through didDownloadServerFont(), which shows the font again.
    if (font->isNotDownloadedFromServer() && m_services.autodownload)
        m_services.autodownload(font->container());
    if (m_fontPopUp->count() > 1)
        m_fontPopUp->setCurrentIndex(m_state.position());
    m_next->setEnabled(m_state.canGoNext());
    m_prev->setEnabled(m_state.canGoPrevious());
    setWindowTitle(font->fullName());

    QList<InformationRow> rows = summaryRowsForFont(*font);
    rows.append(InformationRow(InformationRow::content(tr("Rating"), int(font->rating()))));
    rows.append(InformationRow(InformationRow::content(tr("Label"), font->labelColorID())));
    rows.append(InformationRow(InformationRow::content(tr("Comment"), font->comment())));
    m_summary->setRows(rows);
    // This has to follow setRows(), because it addresses the rows just made. It fills in the
    // user's values without announcing an edit and makes them read-only for a server face.
    m_summary->showUserValuesOf(*font);
    // A server face gives the classification an empty list, which also clears what the face before
    // had shown.
    m_classification->setFontsToClassify(font->isOnServer() ? FontList() : FontList{font});
    m_languages->clear();
    for (const QString &name : InfoWindowState::languageNamesForFont(*font))
        new LanguageItem(name, m_languages);
    m_temporarySet->setEnabled(!font->isOnServer() && bool(m_services.addToTemporarySet));
    m_reveal->setEnabled(m_state.canRevealFile());
    setActivationStateForCurrentFont(false);

    // Both flags have to be cleared before prepareShownTab(), else the tab in front would keep the
    // face before. Tabs behind it are filled only when they are chosen, through the handler of
    // currentChanged.
    m_prepared = false;
    m_featuresPrepared = false;
    m_analysis = nullptr; // read for the tab that needs it
    // A face converted for display (Type 1) comes later: the rest shows now.
    m_face = m_faceRequest->request(font);
    showConversionState();
    prepareShownTab();
    if (raise)
        raiseWindow();
}

void InfoWindow::faceArrived()
{
    // The user may have moved on while the face was being converted; an answer for a font no
    // longer shown is dropped.
    if (m_faceRequest->font() != currentFont())
        return;
    m_face = m_faceRequest->face();
    showConversionState();
    // The shown tab may already have been filled without a face. Clearing the flags makes
    // prepareShownTab() fill it again with the one that has arrived.
    m_prepared = false;
    m_featuresPrepared = false;
    prepareShownTab();
}

// Only the tab in front is filled. Characters and kerning are prepared in one pass, so going from
// one to the other with the same face repeats nothing. The summary needs no step here, as
// showCurrentFont() fills it directly.
void InfoWindow::prepareShownTab()
{
    const int tab = m_tabs->currentIndex();
    if (tab == kCharactersTab || tab == kKerningTab)
        prepareCharactersAndKerning();
    if (tab == kPreviewTab)
        rebuildPreview();
}

void InfoWindow::prepareFeatures()
{
    // The tab is built before the early return, because rebuildPreview() and kerningCheckbox() use
    // its controls afterwards even when there is no font to prepare.
    ensureTab(kPreviewTab);
    if (m_featuresPrepared || !currentFont())
        return;
    m_featuresPrepared = true;
    m_analysis = m_state.analysisForCurrentFont();
    setUpFeatureViews();
}

QCheckBox *InfoWindow::kerningCheckbox() const
{
    // Enabled and checked by the face's pairs.
    const_cast<InfoWindow *>(this)->prepareFeatures();
    return m_kerningBox;
}

const QList<OpenTypeFeatureView *> &InfoWindow::featureViews() const
{
    // The views are made only when the features of the face are read, so the list could otherwise
    // be empty or belong to the face before.
    const_cast<InfoWindow *>(this)->prepareFeatures();
    return m_featureViews;
}

void InfoWindow::showConversionState()
{
    const QString message = m_faceRequest->message();
    m_conversionStatus->setText(message);
    // An empty message hides the label, which then takes no room in the window.
    m_conversionStatus->setVisible(!message.isEmpty());
}

void InfoWindow::setActivationStateForCurrentFont(bool fromNotification)
{
    const FontPtr font = currentFont();
    if (!font)
        return;
    // A true result closes the window, and the check box and the rows are left as they are.
    if (font->checkForValidContainer()) {
        close();
        return;
    }
    m_status->setChecked(font->isActive());
    // A server font not here yet is fetched first, when its server is logged in.
    const bool fetchable = !font->isActive() && font->isNotDownloadedFromServer() && m_services.activateNotDownloaded
                           && font->canActivateOrDeactivateContainedFonts();
    // An active face needs to be one that can be deactivated. An inactive one needs to be
    // activatable as it is, or to be a server font that can be fetched first.
    m_status->setEnabled(font->isActive() ? m_state.canDeactivateFont() : (m_state.canActivateFont() || fetchable));
    // After a notice only the two rows about activation are changed in place. When
    // showCurrentFont() calls this, it has just filled all rows itself.
    if (fromNotification && font->isActive() && !font->isOnServer()) {
        if (const FontContainerPtr container = font->container()) {
            m_summary->setString(tr("Activated"), container->activationCountAsString());
            m_summary->setString(tr("Last Activated"), container->lastActivatedAsString());
        }
    }
}

void InfoWindow::refreshFontPopUp()
{
    // Only fonts that left the library matter here: the shown list is filtered, so fonts added to
    // the library leave it equal and the method ends early.
    FontList kept;
    const FontController &library = FontController::sharedController();
    for (const FontPtr &font : m_state.fonts())
        if (library.fontsContainFont(font))
            kept.append(font);
    if (kept == m_state.fonts())
        return;
    if (kept.isEmpty()) {
        close();
        return;
    }
    const FontPtr shown = currentFont();
    const int position = int(kept.indexOf(shown));
    // The shown font keeps its place if it is still there, else the old position is used again.
    // With A, B, C and B shown, losing A gives B at position 0, while losing B leaves position 1,
    // which is now C.
    m_state.load(kept, position < 0 ? m_state.position() : position);
    m_state.setLoading(true);
    fillFontPopUp(kept);
    m_state.setLoading(false);
    showCurrentFont(false);
}

void InfoWindow::refreshContainedIn()
{
    // Only this row depends on the sets, so its value is replaced in place without showing the
    // whole face again.
    if (const FontPtr font = currentFont())
        m_summary->setString(tr("Contained In"), containedInListing(font->container().get()));
}

void InfoWindow::activateOrDeactivateFont()
{
    const FontPtr font = currentFont();
    // A font not downloaded yet has no file to activate, so it goes to the service that fetches it
    // first. Without that service, m_state handles it like any other font.
    if (font && !font->isActive() && font->isNotDownloadedFromServer() && m_services.activateNotDownloaded)
        m_services.activateNotDownloaded({font});
    else
        m_state.activateOrDeactivateFont();
    // The click has already switched the check box. Reading the state back corrects it when the
    // activation was refused or is still under way.
    setActivationStateForCurrentFont(false);
}

void InfoWindow::addToTemporarySet()
{
    const FontPtr font = currentFont();
    // The button is disabled under the same conditions; the checks are repeated here because the
    // service function may be empty, and calling an empty std::function throws.
    if (!font || font->isOnServer() || !m_services.addToTemporarySet)
        return;
    if (const FontContainerPtr container = font->container())
        m_services.addToTemporarySet({container});
}

void InfoWindow::revealInFileManager()
{
    if (m_state.canRevealFile())
        showInFileManager({currentFont()->path()});
}

void InfoWindow::prepareCharactersAndKerning()
{
    if (m_prepared || !currentFont())
        return;
    // Both tabs are built even though only one is in front, because the single pass below fills
    // the controls of both.
    ensureTab(kCharactersTab);
    ensureTab(kKerningTab);
    m_prepared = true;
    const FontPtr font = currentFont();
    const auto analysis = m_state.analysisForCurrentFont();
    const TextEngine::FacePtr face = m_face;
    m_analysis = analysis;
    // The analysis can be null. The enlarged view then gets no face, the setting for cells per row
    // is disabled, and the kerning fields for units stay empty.
    m_collections.countCharacters(analysis.get());
    m_grid->setFace(face);
    listCollections(true);
    m_enlarged->setFace(analysis ? face : nullptr, m_charSize->value());
    showSelectedCharacter();
    m_cellsPerRow->setEnabled(bool(analysis));
    m_kerning.setAnalysis(analysis);
    // The filter has to run on the pairs of the new face before the models and the count are read.
    // showKerningPair() comes last, since it draws with the face and the units per em set just
    // before it.
    m_kerning.applyFilter(m_kerningFilter->text());
    m_kerningModel->reload();
    m_kerningRightModel->reload();
    m_kerningCount->setText(m_kerning.countText());
    m_kerningTable->setFace(face);
    m_kerningRight->setFace(face);
    m_kerningView->setFace(face, m_kerning.unitsPerEm());
    showKerningPair(0, 0);
}

void InfoWindow::rebuildPreview()
{
    // This builds the tab if needed and reads the features of the face, and the lines below rely
    // on both: they use the tab's controls, m_hasKerningPairs and m_featureViews.
    prepareFeatures();
    const FontPtr font = currentFont();
    const TextEngine::FacePtr face = font ? m_face : nullptr;
    const bool waterfall = m_previewMode->currentIndex() == 1;
    // The waterfall brings its own sizes and its own text, so the size box and the text dialog do
    // not apply to it.
    m_previewSize->setEnabled(!waterfall);
    m_textButton->setEnabled(!waterfall);
    applyKerningRule(false);
    QString text;
    if (waterfall) {
        m_preview->layout().setWaterfallSizes(m_waterfall.sizes());
        const QString stored = m_defaults.stringForKey(kWaterfallTextKey);
        // A stored waterfall text replaces what the field shows. Without one, the text already
        // there is drawn.
        if (!stored.isEmpty())
            m_previewText->setText(stored);
        text = m_previewText->text();
    } else {
        m_preview->layout().setFontSize(m_previewSize->value());
        const PreviewTextChoice choice(m_defaults);
        text = choice.source() == PreviewTextChoice::PreviewSample ? m_previewText->text()
                                                                   : choice.text();
    }
    // The field can be edited only while its text is the one drawn: in the waterfall, or with the
    // sample as the source.
    m_previewText->setEnabled(waterfall || PreviewTextChoice(m_defaults).source()
                                               == PreviewTextChoice::PreviewSample);
    // Placeholders are replaced in the drawn text alone, so the field keeps them as typed and the
    // next face gets its own name.
    if (font)
        text = DetailedPreviewSettings::expandedPreviewString(text, font->fullName(),
                                                              PreviewPlaceholderValues::current());
    m_preview->setFont(face, text, waterfall, featureSettings());
}

void InfoWindow::setPreviewSize(double size)
{
    ensureTab(kPreviewTab);
    if (m_previewMode->currentIndex() == 1)
        return;
    const double clamped = InfoWindowState::clampedPreviewSize(size);
    m_previewSettings.setFontSize(int(clamped));
    // Called from elsewhere than the box, this finds another number there. Setting it emits
    // valueChanged, and only that second call, with the box now equal, reaches the layout. A
    // change made in the box itself goes straight through.
    if (m_previewSize->value() != int(clamped)) {
        m_previewSize->setValue(int(clamped)); // comes back here once
        return;
    }
    m_preview->layout().setFontSize(clamped);
    applyLeading(); // a fixed pitch may no longer fit the size

}

double InfoWindow::previewSize() const { return built(kPreviewTab, m_previewSize)->value(); }

void InfoWindow::saveFrame()
{
    // Only the frame of a window on screen is kept; placing a hidden one also causes move and
    // resize events, which would overwrite the last used frame.
    if (m_manager && isVisible())
        m_manager->setLastUsedFrame(geometry());
}

void InfoWindow::closeEvent(QCloseEvent *event)
{
    UserEditCoalescer::shared().flush();
    // The window is still visible while its close event is handled, so its final frame is saved
    // here; after the event it would be too late.
    saveFrame();
    event->accept();
    if (m_manager) {
        // Forgotten on the next turn, after the close has finished with this window.
        InfoWindowManager *manager = m_manager;
        // The call is queued on the application, so it does not depend on the window being alive,
        // and the QPointer is null if the window was deleted in the meantime. The manager is held
        // as a plain pointer and has to live until the call has run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [manager, window = QPointer<InfoWindow>(this)] {
                // Shown again before this turn came (opened anew at once): it stays.
                if (window && !window->isVisible())
                    manager->infoWindowDidClose(window.data());
            },
            Qt::QueuedConnection);
    }
}

void InfoWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void InfoWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

void InfoWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The desktop sends no notice of a new keyboard layout: read it when the window comes
    // forward.
    // A characters tab not built yet reads it when it is.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_unbuilt[kCharactersTab])
        loadKeyboardLayoutInfos();
}

void InfoWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, as it does a panel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // close() goes through closeEvent(), so pending edits and the frame are saved as with the
        // window's own close button.
        close();
        return;
    }
    // Keys arrive here only when the focused control has not used them, so a text field keeps its
    // arrow keys for the cursor. The modifiers have to be empty, which leaves combinations such as
    // Alt+Left to the base class.
    if (m_state.arrowsStepFonts() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Left) {
            previousFont();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            nextFont();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
