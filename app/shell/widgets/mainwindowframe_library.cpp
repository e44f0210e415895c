#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/mainwindowframeparts.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "additions/parallelparts.h"
#include "library/prompt.h"
#include "browser/librarycontroller.h"
#include "browser/librarylayout.h"
#include "browser/selectionorder.h"
#include "browser/widgets/batcheditsheet.h"
#include "browser/widgets/importreportsheet.h"
#include "browser/widgets/listoperationsglue.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/progresssheet.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/sourcelistbadges.h"
#include "browser/widgets/sourcelistconfigurationwindow.h"
#include "browser/widgets/toolbar.h"
#include "browser/widgets/gradient.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/previewtableview.h"
#include "browser/widgets/searchfield.h"
#include "browser/minicontroller.h"
#include "browser/previewsettings.h"
#include "browser/previewtablemodel.h"
#include "browser/fileoperations.h"
#include "inspect/previewconfiguration.h"
#include "shell/preferencespreview.h"
#include "shell/widgets/exportsheet.h"
#include "inspect/widgets/informationpane.h"
#include "sets/containerexport.h"
#include "sets/fontset.h"
#include "sets/smartsetrefreshhold.h"
#include "browser/sourcescontroller.h"
#include "browser/sourceselectionanswers.h"
#include "library/fontimportreportinfo.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserversession.h"
#include "shell/appcontroller.h"
#include "additions/windowplacement.h"
#include "additions/userdefaults.h"

#include <QToolButton>
#include <QAction>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QScreen>
#include <QShortcut>
#include <QSplitterHandle>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>

using namespace MainWindowFrameParts;

namespace {

const QString kLibrarySplitKey = QStringLiteral("NSSplitView Subview Frames LibrarySplitView");

const QString kPreviewVisible = QStringLiteral("previewVisible");

} // namespace

// --- Library view and preview area ---

void MainWindowFrame::buildLibraryView()
{
    m_libraryView = new QWidget;
    m_libraryView->setObjectName(QStringLiteral("libraryView"));
    auto *libraryLayout = new QVBoxLayout(m_libraryView);
    libraryLayout->setContentsMargins(0, 0, 0, 0);
    libraryLayout->setSpacing(0);

    m_previewModel = new PreviewTableModel(PreviewCellConfig::sharedConfig(), this);
    m_previewSettings = new PreviewSettingsController(PreviewCellConfig::sharedConfig(),
                                                      UserDefaults::standardUserDefaults(), this);
    m_previewSettings->loadFromPreferences();
    PreviewSettings::applyStoredSettings();
    // The preferences' waterfall sizes and features change the rows at once.
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, m_previewModel,
            [model = m_previewModel](const QString &key) {
                if (key == QLatin1String("showOpenTypeFeatures"))
                    PreviewSettings::applyStoredSettings();
                if (key == QLatin1String("waterfallPreviewSizes") || key == QLatin1String("opentypeFeaturePreferences")
                    || key == QLatin1String("showOpenTypeFeatures"))
                    model->configurationChanged();
            });
    connect(m_previewSettings, &PreviewSettingsController::reloadNeeded, m_previewModel,
            &PreviewTableModel::configurationChanged);
    connect(m_previewSettings, &PreviewSettingsController::redrawNeeded, m_previewModel,
            &PreviewTableModel::configurationChanged);
    connect(m_previewSettings, &PreviewSettingsController::beep, this, [] { QApplication::beep(); });

    m_previewArea = new QWidget;
    m_previewArea->setObjectName(QStringLiteral("previewArea"));
    auto *previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    const QStringList samples =
        UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("previewSamples")).toStringList();
    auto *settingsBar = new PreviewSettingsBar(m_previewSettings, samples, m_previewArea);
    connect(settingsBar, &PreviewSettingsBar::configureRequested, this,
            [this] { runHandler(QStringLiteral("showPreviewConfigForSelectedDisplayType:")); });
    previewLayout->addWidget(settingsBar);
    m_previewTable = new PreviewTableView(m_previewModel, m_previewArea);
    m_previewTable->setObjectName(QStringLiteral("previewTable"));
    m_previewTable->setFrameShape(QFrame::NoFrame);
    m_previewTable->installEventFilter(this);
    previewLayout->addWidget(m_previewTable, 1);
    connect(m_previewTable, &PreviewTableView::infoRequested, this,
            [this] { runHandler(QStringLiteral("fontGetInfo:")); });
    m_previewTable->setMenuContext([this] {
        PreviewTableMenus::Input input;
        input.source = m_sources->selectedSet();
        for (const QVariant &sample :
             UserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("previewSamples")))
            input.samples.append(sample.toString());
        input.rootSets = m_sources->normalSetsSet()->subSets();
        return input;
    });
    connect(m_previewTable, &PreviewTableView::menuCommand, this, &MainWindowFrame::previewMenuCommand);
    connect(m_previewTable, &PreviewTableView::sampleChosen, this, [this](const QString &sample) {
        m_previewSettings->loadFromPreferences();
        m_previewModel->configurationChanged();
        Q_UNUSED(sample);
    });

    m_librarySplit = makePaneSplit(QStringLiteral("LibrarySplitView"), m_fontView, m_previewArea);
    m_librarySplit->installEventFilter(this);
    connect(m_librarySplit, &QSplitter::splitterMoved, this, &MainWindowFrame::librarySplitDidResize);
    // The search field above the list, at its right end.
    auto *searchBar = new QWidget;
    searchBar->setObjectName(QStringLiteral("searchBar"));
    auto *searchLayout = new QHBoxLayout(searchBar);
    searchLayout->setContentsMargins(6, 4, 6, 4);
    searchLayout->addStretch(1);
    m_searchField = new LibrarySearchField(m_library, searchBar);
    m_searchField->setFixedWidth(220);
    searchLayout->addWidget(m_searchField);
    libraryLayout->addWidget(searchBar);
    // Another source empties the field; its rows are shown unfiltered.
    connect(m_sources, &SourcesController::selectionChanged, m_searchField, [this] {
        if (m_library->searchText().isEmpty() && !m_searchField->text().isEmpty())
            m_searchField->clearWithoutSearching();
    });
    libraryLayout->addWidget(m_librarySplit);
    changePreviewType(false);
    restoreLibrarySplit();
}

void MainWindowFrame::changePreviewType(bool fromCommand)
{
    const int position = int(UserDefaults::standardUserDefaults().integerForKey(kPreviewVisible));
    const bool beside = position == 2;
    if (position == 1 || position == 2) {
        const LibraryLayout::PreviewArea area = LibraryLayout::previewArea(position, {});
        m_librarySplit->setOrientation(beside ? Qt::Horizontal : Qt::Vertical);
        // The minimums hold along the split's axis only.
        m_fontView->setMinimumSize(beside ? int(area.listMinimum) : 0, beside ? 0 : int(area.listMinimum));
        m_previewArea->setMinimumSize(beside ? int(area.previewMinimum) : 0,
                                      beside ? 0 : int(area.previewMinimum));
        m_previewArea->show();
        if (m_previewFontsStale)
            refreshPreviewFonts();
    } else {
        m_previewArea->hide();
    }
    if (fromCommand)
        adjustMinimumWindowWidth();
    if (beside) {
        const int total = m_librarySplit->width() - m_librarySplit->handleWidth();
        const int list = int(LibraryLayout::previewArea(2, {}).listMinimum);
        m_librarySplit->setSizes({list, qMax(0, total - list)});
    }
    if (m_toolBar)
        validateToolbarItems();
}

void MainWindowFrame::togglePreview()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 position = defaults.integerForKey(kPreviewVisible);
    if (position != 0) {
        defaults.setInteger(position, QStringLiteral("backupPreviewType"));
        defaults.setInteger(0, kPreviewVisible);
    } else {
        const qint64 backup = defaults.integerForKey(QStringLiteral("backupPreviewType"));
        defaults.setInteger(backup > 0 ? backup : 1, kPreviewVisible);
    }
    changePreviewType(true);
}

void MainWindowFrame::followListReset()
{
    m_resetFollowUpQueued = false;
    // A new source fills the list afresh (no selection signal comes with that): the preview
    // shows what is selected in it now, not the last source's fonts. The faces of the rows now
    // selected are read from the rows as they are asked for: a whole library selected and
    // grouped makes no list of them here.
    refreshPreviewFonts();
    // New rows drop a selection they do not hold without telling the selection's followers:
    // the commands are enabled for what is selected now.
    validateForNewSelection();
    // Rows sorted or grouped anew mostly keep what the pane tells, and its counts over every
    // face take a while in a large library.
    if (infoShowsSelectionAlready())
        return;
    showInfoForSelectedRows();
}

void MainWindowFrame::refreshPreviewFonts()
{
    // Filling the table only while it is shown keeps big selections cheap.
    if (m_previewArea->isHidden()) {
        m_previewFontsStale = true;
        return;
    }
    m_previewFontsStale = false;
    const SourceItemPtr shown = m_sources->selectedSet();
    m_previewModel->setShownSourceType(shown ? shown->type() : 0);
    // A few faces are compared with those shown (an unchanged list keeps its place); many
    // are taken a part at a time as the table comes to them.
    constexpr int kFacesComparedWhole = 1000;
    if (!m_library->moreFacesSelectedThan(kFacesComparedWhole))
        m_previewModel->setupDataForFonts(m_library->selectedFonts());
    else
        m_previewModel->setupDataForFaceParts(m_library->selectedFacesInParts());
    m_previewTable->layOutPendingRows();
}

void MainWindowFrame::restoreLibrarySplit()
{
    const bool beside = m_librarySplit->orientation() == Qt::Horizontal;
    const int position = savedDividerPosition(kLibrarySplitKey,
                                              beside ? QStringLiteral("RBSplitView V Library")
                                                     : QStringLiteral("RBSplitView H Library"),
                                              beside);
    if (position <= 0)
        return;
    m_pendingLibraryDivider = position;
    if (m_librarySplit->isVisible())
        librarySplitDidResize();
}

void MainWindowFrame::librarySplitDidResize()
{
    if (m_previewArea->isHidden())
        return;
    const bool beside = m_librarySplit->orientation() == Qt::Horizontal;
    const int position = int(UserDefaults::standardUserDefaults().integerForKey(kPreviewVisible));
    const LibraryLayout::PreviewArea area = LibraryLayout::previewArea(position == 2 ? 2 : 1, {});
    const double size = beside ? m_librarySplit->width() : m_librarySplit->height();
    const double thickness = m_librarySplit->handleWidth();
    if (size <= thickness + area.listMinimum)
        return;
    double divider = m_pendingLibraryDivider > 0 ? m_pendingLibraryDivider : m_librarySplit->sizes().value(0);
    m_pendingLibraryDivider = 0;
    divider = LibraryLayout::dividerAfterResize(area, divider, size, thickness);
    const int list = int(std::lround(qMax(0.0, divider)));
    if (m_librarySplit->sizes().value(0) != list)
        m_librarySplit->setSizes({list, qMax(0, int(size - thickness) - list)});
    saveSplit(m_librarySplit, kLibrarySplitKey);
}

void MainWindowFrame::saveSplit(ExtendedSplitView *split, const QString &key)
{
    QStringList frames;
    for (int i = 0; i < split->count(); ++i)
        frames.append(subviewFrameString(split->widget(i)->geometry(), split->widget(i)->isHidden()));
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(key).toStringList() != frames)
        defaults.setObject(frames, key);
}

void MainWindowFrame::applyInfoVisible()
{
    const bool visible = m_sources->isInfoVisible();
    m_infoButton->setChecked(visible);
    if (visible == !m_infoPane->isHidden())
        return;
    if (!visible) {
        if (m_sourcesSplit->sizes().value(1) > 0)
            m_infoPaneHeight = m_sourcesSplit->sizes().value(1);
        m_infoPane->hide();
        return;
    }
    m_infoPane->show();
    // The pane comes back at the height it had.
    const int total = m_sourcesSplit->height() - m_sourcesSplit->handleWidth();
    const int pane = qBound(0, m_infoPaneHeight, qMax(0, total - 60));
    m_sourcesSplit->setSizes({qMax(0, total - pane), pane});
    showInfoForFonts(m_library->selectedFonts());
}

namespace {
// The pane leaves damaged faces out of its counts by this preference.
const QString kHideBrokenKey = QStringLiteral("hideBrokenFontsInLibraryOutlineView");
} // namespace

void MainWindowFrame::showInfoForFonts(const FontList &fonts)
{
    if (m_infoPane->isHidden())
        return;
    // Nothing chosen in the list: the pane tells about the selected source item.
    if (const SourceItemPtr item = fonts.isEmpty() ? m_sources->selectedSet() : nullptr) {
        // The list tells when the contents of its own source change; of another, it cannot.
        const bool listed = item == m_library->sourceItem();
        std::optional<SourceItemCounts> counts;
        if (const auto known = listed ? m_library->sourceCounts() : std::nullopt)
            counts = SourceItemCounts{known->fonts, known->activeFonts, known->containers, known->activeContainers,
                                      known->families, known->allSuitcases};
        m_infoPane->showInfoForSourceItem(item, listed ? m_library->contentsGeneration() : 0, counts);
        m_infoSourceShown = item;
        m_infoSourceRows = m_library->rowsGeneration();
    } else {
        m_infoPane->showInfoForItems(fonts);
        m_infoSourceShown.reset();
        m_infoFontsShown = fonts;
        m_infoFontsHideBroken = UserDefaults::standardUserDefaults().boolForKey(kHideBrokenKey);
    }
}

void MainWindowFrame::showInfoForSelectedRows()
{
    // The faces are gathered only for a pane that shows them, and only when few: the pane
    // walks many where the list keeps them.
    if (m_infoPane->isHidden())
        return;
    int faces = 0;
    m_library->forEachSelectedFace([&faces](const Font &) { return ++faces < 2; });
    if (faces < 2) {
        showInfoForFonts(m_library->selectedFonts());
        return;
    }
    m_infoSourceShown.reset();
    m_infoFontsShown.clear();
    m_infoPane->showInfoForSelection(
        [library = m_library](const std::function<bool(const Font &)> &visit) {
            return library->forEachSelectedFace(visit);
        },
        [library = m_library](bool hideBroken) -> std::optional<SelectionCounts> {
            const std::optional<SelectionTally::Counts> counts = library->largeSelectionCounts(hideBroken);
            if (!counts)
                return std::nullopt;
            return SelectionCounts{counts->fonts, counts->files, counts->families, counts->allSuitcases};
        });
}

bool MainWindowFrame::infoShowsSelectionAlready() const
{
    const bool nothingSelected = m_library->forEachSelectedFace([](const Font &) { return false; });
    // A pane that tells of one face, of a source or of a selection walked where it lies holds
    // no faces of its own: any selection of faces is told afresh.
    if (!nothingSelected && (m_infoSourceShown || m_infoFontsShown.size() < 2))
        return false;
    return infoShowsFontsAlready(nothingSelected ? FontList() : m_library->selectedFonts());
}

bool MainWindowFrame::infoShowsFontsAlready(const FontList &fonts) const
{
    if (fonts.isEmpty())
        // A column title's sort with nothing selected: the same source, the same files.
        return m_infoSourceShown && m_infoSourceShown == m_sources->selectedSet()
               && m_infoSourceRows == m_library->rowsGeneration();
    // One face shows its values, which a change of the rows may follow; several show their
    // counts and names alone.
    if (m_infoSourceShown || fonts.size() < 2 || fonts.size() != m_infoFontsShown.size()
        || m_infoFontsHideBroken != UserDefaults::standardUserDefaults().boolForKey(kHideBrokenKey))
        return false;
    if (fonts.constData() == m_infoFontsShown.constData())
        return true;
    // The pane tells the same of the same faces in any order (one face is one face), and
    // sorting or grouping a list with everything selected keeps every face selected.
    const auto facesOf = [](const FontList &list) {
        std::vector<const Font *> faces;
        faces.reserve(size_t(list.size()));
        for (const FontPtr &face : list)
            faces.push_back(face.get());
        return faces;
    };
    std::array<std::vector<const Font *>, 2> faces{facesOf(fonts), facesOf(m_infoFontsShown)};
    // A large list's two are sorted side by side.
    const size_t parts = faces[0].size() >= 20000 ? 2 : 1;
    runInParts(parts, [&faces, parts](size_t part) {
        for (size_t i = part; i < faces.size(); i += parts)
            std::sort(faces[i].begin(), faces[i].end());
    });
    return faces[0] == faces[1];
}

void MainWindowFrame::moveSourceListDivider(int x)
{
    if (m_sourcesContainer->isHidden())
        return;
    const int width = qBound(int(kSourceListMinimum), x, int(kSourceListMaximum));
    const int total = m_splitter->width() - m_splitter->handleWidth();
    m_splitter->setSizes({width, qMax(0, total - width)});
    splitViewDidResize();
}
