#include "browser/widgets/fontrowcell.h"

#include "browser/browsertypes.h"
#include "browser/librarycontroller.h"
#include "additions/widgets/cellsupport.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>

using CellSupport::logicalSize;

namespace {

std::function<bool()> g_storeAvailable;

bool preference(const char *key)
{
    return UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

} // namespace

// --- FaceNameCache ---

namespace {

QString keyText(const TextEngine::FaceKey &key)
{
    return QString::number(key.containerID) + QLatin1Char(':') + QString::number(key.faceIndex);
}

} // namespace

// One name shaped in one face, with the glyph runs made for it so far (by pixel size and
// the number of glyphs that fit).
struct FaceNameCache::Shaped {
    TextEngine::ShapedText text;
    QHash<qint64, QGlyphRun> runs;
};

FaceNameCache &FaceNameCache::sharedCache()
{
    static FaceNameCache *cache = new FaceNameCache();
    return *cache;
}

FaceNameCache::FaceNameCache(int runCapacity, QObject *parent)
    : QObject(parent), m_runs(runCapacity), m_alive(std::make_shared<bool>(true))
{
}

FaceNameCache::~FaceNameCache()
{
    *m_alive = false;
}

TextEngine::FacePtr FaceNameCache::faceForFont(const FontPtr &face)
{
    if (!face)
        return {};
    TextEngine::FaceCache &engine = TextEngine::FaceCache::shared();
    const TextEngine::FaceKey key = TextEngine::keyForFont(*face);
    if (TextEngine::FacePtr loaded = engine.cachedFace(key))
        return loaded;
    const QString text = keyText(key);
    if (engine.hasFailed(key) || m_pending.contains(text))
        return {};
    m_pending.insert(text);
    const bool started = Threads::WorkerPool::shared().start([this, alive = m_alive, face, text] {
        TextEngine::FaceCache::shared().faceForFont(face);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive, text] {
            if (!*alive)
                return;
            m_pending.remove(text);
            emit faceLoaded();
        }, Qt::QueuedConnection);
    });
    // Without a thread the name keeps the system font; the next paint asks again.
    if (!started)
        m_pending.remove(text);
    return {};
}

void FaceNameCache::loadNow(const FontList &faces)
{
    for (const FontPtr &face : faces)
        TextEngine::FaceCache::shared().faceForFont(face);
}

void FaceNameCache::clearRuns()
{
    m_runs.clear();
}

bool FaceNameCache::drawName(QPainter &painter, const FontPtr &face, const QRectF &rect, const QString &text,
                             const QColor &color, int pixelSize)
{
    const TextEngine::FacePtr loaded = faceForFont(face);
    if (!loaded)
        return false;
    const QString key = keyText(TextEngine::keyForFont(*face)) + QLatin1Char('|') + text;
    Shaped *shaped = m_runs.object(key);
    if (!shaped || shaped->text.face() != loaded) {
        shaped = new Shaped{TextEngine::shape(loaded, text), {}};
        m_runs.insert(key, shaped);
    }
    // A face that cannot show its own name (a script face without Latin letters) leaves the
    // name to the system font rather than draw gaps.
    if (shaped->text.missingCount() > 0)
        return false;
    // Tail truncation: the glyphs that fit the width.
    const QList<TextEngine::ShapedGlyph> &glyphs = shaped->text.glyphs();
    int count = int(glyphs.size());
    while (count > 1 && shaped->text.width(0, count, pixelSize) > rect.width())
        --count;
    const qint64 runKey = (qint64(pixelSize) << 32) | count;
    auto run = shaped->runs.find(runKey);
    if (run == shaped->runs.end())
        run = shaped->runs.insert(runKey, TextEngine::glyphRun(shaped->text, pixelSize, QPointF(0, 0), 0, count));
    const TextEngine::FaceMetrics metrics = loaded->metrics(pixelSize);
    const qreal baseline = std::round(rect.top() + (rect.height() - metrics.lineHeight()) / 2 + metrics.ascent);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(color);
    painter.drawGlyphRun(QPointF(rect.left(), baseline), *run);
    painter.restore();
    return true;
}

// --- ExtendedCell ---

ExtendedCell::ExtendedCell(bool limitations, QObject *parent) : QStyledItemDelegate(parent), m_limitations(limitations)
{
    connect(&FaceNameCache::sharedCache(), &FaceNameCache::faceLoaded, this, &ExtendedCell::rowsPrepared);
}

void ExtendedCell::setStoreAvailability(std::function<bool()> available)
{
    g_storeAvailable = std::move(available);
}

bool ExtendedCell::storeLinksAvailable()
{
    return preference("showFontStoreLinks") && g_storeAvailable && g_storeAvailable();
}

ExtendedCell::RowState ExtendedCell::setObjectValue(const std::shared_ptr<LibraryObject> &object)
{
    RowState state;
    if (!object)
        return state;
    const bool hideBroken = preference("hideBrokenFontsInLibraryOutlineView");
    if (object->type() == FontObjectTypeFace) {
        const FontPtr face = std::static_pointer_cast<Font>(object);
        state.title = face->fullName();
        state.image = CellSupport::rowIcon(face->image());
        state.notDownloadedServerFont = face->isNotDownloadedFromServer();
        state.isBroken = !state.notDownloadedServerFont && face->isBroken();
        state.isNimbrel = face->isNimbrel();
        if (!(face->isOnServer() && state.notDownloadedServerFont))
            state.wysiwygFont = face;
        return state;
    }
    const auto row = std::static_pointer_cast<FontBaseContainer>(object);
    state.title = row->title();
    state.isNimbrel = row->isNimbrel();
    if (object->type() == FontObjectTypeContainer) {
        const auto container = std::static_pointer_cast<FontContainer>(object);
        state.image = CellSupport::rowIcon(hideBroken ? container->imageWithoutBrokenFonts(true) : container->image());
        state.notDownloadedServerFont = container->isNotDownloadedFromServer();
        if (state.notDownloadedServerFont)
            return state;
        if (hideBroken) {
            state.isBroken = container->isBrokenWithoutBrokenFonts();
        } else {
            state.isBroken = container->isBroken();
            for (const FontPtr &face : container->fonts()) {
                if (state.isBroken)
                    break;
                state.isBroken = !QFileInfo::exists(face->path());
            }
        }
        if (container->count() == 1 || (container->nonBrokenCount() == 1 && hideBroken))
            state.wysiwygFont = hideBroken && container->nonBrokenCount() == 1 && !container->nonBrokenFonts().isEmpty()
                                    ? container->nonBrokenFonts().constFirst()
                                    : container->firstFont();
        else if (preference("WYSIWYGfontList"))
            state.containerIsSelectedForWYSIWYG = true;
        return state;
    }
    // A grouping row (family or OpenType group).
    state.image = CellSupport::rowIcon(row->image());
    for (const FontPtr &face : row->fonts()) {
        state.notDownloadedServerFont = state.notDownloadedServerFont || face->isNotDownloadedFromServer();
        if (face->isBroken() && !face->isNotDownloadedFromServer()) {
            state.isBroken = true;
            break;
        }
    }
    return state;
}

namespace {

std::shared_ptr<LibraryObject> objectAt(const QModelIndex &index)
{
    const QVariant value = index.data(LibraryController::ObjectRole);
    if (const FontBaseContainerPtr row = Browser::rowFromVariant(value))
        return row;
    return Browser::faceFromVariant(value);
}

} // namespace

const ExtendedCell::RowState *ExtendedCell::cachedState(const QModelIndex &index) const
{
    const std::shared_ptr<LibraryObject> object = objectAt(index);
    if (!object)
        return nullptr;
    auto it = m_states.constFind(object.get());
    return it == m_states.constEnd() ? nullptr : &it->second;
}

ExtendedCell::RowState ExtendedCell::stateForIndex(const QModelIndex &index)
{
    if (const RowState *state = cachedState(index))
        return *state;
    const std::shared_ptr<LibraryObject> object = objectAt(index);
    RowState state = setObjectValue(object);
    if (object)
        m_states.insert(object.get(), {object, state});
    return state;
}

void ExtendedCell::prepareQueuedRows()
{
    m_prepareScheduled = false;
    const QList<QPersistentModelIndex> queued = std::exchange(m_queued, {});
    QList<QModelIndex> changed;
    for (const QPersistentModelIndex &index : queued)
        if (index.isValid() && !cachedState(index)) {
            if (drawsOtherThanProvisional(stateForIndex(index), index))
                changed.append(index);
        }
    if (!changed.isEmpty())
        emit cellsPrepared(changed);
}

bool ExtendedCell::drawsOtherThanProvisional(const RowState &state, const QModelIndex &index)
{
    // The provisional cell is the name alone, in the list's text colour.
    return !state.image.isNull() || state.isBroken || state.notDownloadedServerFont
           || state.containerIsSelectedForWYSIWYG || state.wysiwygFont
           || state.title != index.data(Qt::DisplayRole).toString();
}

void ExtendedCell::invalidateRows()
{
    m_states.clear();
}

bool ExtendedCell::showStoreLink(const QStyleOptionViewItem &option, const RowState &state) const
{
    return !state.isNimbrel && !m_limitations && CellSupport::isSelected(option) && storeLinksAvailable();
}

QColor ExtendedCell::textColor(const QStyleOptionViewItem &option, const RowState &state) const
{
    if (state.isBroken)
        return Qt::red;
    if (CellSupport::isFocusedSelection(option))
        return option.palette.color(QPalette::HighlightedText);
    if (state.containerIsSelectedForWYSIWYG || state.notDownloadedServerFont)
        return Qt::gray;
    return option.palette.color(QPalette::Text);
}

int ExtendedCell::wysiwygPixelSize(qreal rowHeight)
{
    return std::max(11, int(std::lround(rowHeight * 0.7)));
}

QRectF ExtendedCell::linkRectFor(const QRectF &frame, const QImage &image)
{
    const QRectF rest = frame.adjusted(logicalSize(image).width() + 4, 0, 0, 0);
    return {rest.right() + 1 - 17 + 3, rest.top() + std::ceil((rest.height() - 12) / 2), 12, 12};
}

void ExtendedCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    if (const QWidget *widget = option.widget)
        widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    RowState provisional;
    const RowState *state = cachedState(index);
    if (!state) {
        // Nothing stats a file here: the state is worked out after this paint.
        provisional.title = index.data(Qt::DisplayRole).toString();
        state = &provisional;
        m_queued.append(QPersistentModelIndex(index));
        if (!m_prepareScheduled) {
            m_prepareScheduled = true;
            QTimer::singleShot(0, const_cast<ExtendedCell *>(this), &ExtendedCell::prepareQueuedRows);
        }
    }

    QRectF frame = option.rect;
    const bool focused = CellSupport::isFocusedSelection(option);
    if (!state->image.isNull()) {
        const QSizeF icon = logicalSize(state->image);
        const QPointF origin(frame.left() + 3, frame.top() + std::ceil((frame.height() - icon.height()) / 2));
        frame.setLeft(frame.left() + icon.width() + 4);
        if (showStoreLink(option, *state)) {
            const QRectF link = linkRectFor(option.rect, state->image);
            frame.setWidth(frame.width() - 17);
            CellSupport::drawLinkArrow(*painter, link, focused, m_link.isPressed(index));
        }
        painter->drawImage(origin, state->image);
    }
    const QColor color = textColor(option, *state);
    if (state->wysiwygFont && !state->isBroken && !m_limitations && preference("WYSIWYGfontList")) {
        if (FaceNameCache::sharedCache().drawName(*painter, state->wysiwygFont, frame.adjusted(2, 0, 0, 0),
                                                  state->title, color, wysiwygPixelSize(frame.height())))
            return;
    }
    painter->save();
    painter->setFont(CellSupport::smallSystemFont());
    painter->setPen(color);
    CellSupport::drawElidedLine(*painter, frame.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, state->title);
    painter->restore();
}

QSize ExtendedCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const RowState *state = cachedState(index);
    size.rwidth() += (state && !state->image.isNull() ? int(logicalSize(state->image).width()) : 0) + 3;
    return size;
}

bool ExtendedCell::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &given,
                               const QModelIndex &index)
{
    // Views hand delegate events an option without the selection state: take it from the view.
    QStyleOptionViewItem option = given;
    if (auto *view = qobject_cast<const QAbstractItemView *>(given.widget);
        view && view->selectionModel() && view->selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const QPointF point = static_cast<QMouseEvent *>(event)->position();
    const RowState *state = cachedState(index);
    if (type == QEvent::MouseButtonPress) {
        if (!state || state->image.isNull() || !showStoreLink(option, *state)
            || !linkRectFor(option.rect, state->image).contains(point))
            return false;
        m_link.tracked = index;
    }
    if (!state)
        return false;
    const auto result = m_link.follow(type, index, linkRectFor(option.rect, state->image).contains(point), option);
    if (result.clicked)
        emit didClickOnLink(index);
    return result.handled;
}

void ExtendedCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const RowState *state = cachedState(index);
    QRectF frame = option.rect;
    frame.setLeft(frame.left() + (state ? logicalSize(state->image).width() : 0) + 3);
    if (state && showStoreLink(option, *state))
        frame.setWidth(frame.width() - 17);
    editor->setGeometry(frame.translated(0, 1).toAlignedRect());
}
