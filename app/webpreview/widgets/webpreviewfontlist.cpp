/*
 * Shows fonts as a list: a model holds them, a delegate paints one name per row, and a view
 * selects by typed text. The delegate fetches a row's font from the model through FontRole, and
 * the view searches the model's list directly. Name style and row height come from callbacks asked
 * at painting and measuring, so the delegate keeps no copy of those settings.
 */
#include "webpreview/widgets/webpreviewfontlist.h"

#include "browser/browsertypes.h"
#include "additions/widgets/cellsupport.h"
#include "browser/widgets/fontrowcell.h"
#include "library/font.h"
#include "webpreview/webpreviewsource.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>

void WebPreviewFontModel::setFonts(const FontList &fonts)
{
    // The reset makes attached views drop their old indexes; swapping the list outside it would
    // leave them pointing at rows that may be gone.
    beginResetModel();
    m_fonts = fonts;
    endResetModel();
}

int WebPreviewFontModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_fonts.size());
}

QVariant WebPreviewFontModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_fonts.size())
        return {};
    const FontPtr &font = m_fonts.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return font->fullName();
    if (role == FontRole)
        return QVariant::fromValue(font);
    return {};
}

WebPreviewExtendedCell::WebPreviewExtendedCell(std::function<bool()> wysiwyg,
                                               std::function<int()> rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), m_wysiwyg(std::move(wysiwyg)), m_rowHeight(std::move(rowHeight))
{
}

void WebPreviewExtendedCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // Without the text the style draws just the background and selection; otherwise the name would
    // appear twice.
    base.text.clear();
    if (const QWidget *widget = option.widget)
        widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    const FontPtr font = index.data(WebPreviewFontModel::FontRole).value<FontPtr>();
    if (!font)
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Below 1.0 the name is light grey even in a selected row; the highlighted text colour needs
    // both selection and a fraction of at least 1.0.
    QColor color = m_imageFraction >= 1.0 ? option.palette.color(QPalette::Text) : QColor(Qt::lightGray);
    if (selected && m_imageFraction >= 1.0)
        color = option.palette.color(QPalette::HighlightedText);
    const QRectF frame = QRectF(option.rect).adjusted(6, 0, -2, 0);
    painter->save();
    painter->setOpacity(m_imageFraction);
    bool drawn = false;
    if (m_wysiwyg() && !font->isNotDownloadedFromServer())
        drawn = FaceNameCache::sharedCache().drawName(*painter, font, frame, font->fullName(), color,
                                                       ExtendedCell::wysiwygPixelSize(frame.height()));
    // Also reached when drawName returns false, so the row still shows its name. Full opacity is
    // restored because the grey already dims it.
    if (!drawn) {
        painter->setOpacity(1.0);
        painter->setFont(CellSupport::smallSystemFont());
        painter->setPen(color);
        const QFontMetricsF metrics(painter->font());
        painter->drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(font->fullName(), Qt::ElideRight, frame.width()));
    }
    painter->restore();
}

QSize WebPreviewExtendedCell::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const FontPtr font = index.data(WebPreviewFontModel::FontRole).value<FontPtr>();
    // Uses the same conditions as paint, so a name meant for the system font gets 16 pixels and
    // one in its own face gets the callback's height.
    const int height = (!m_wysiwyg() || (font && font->isNotDownloadedFromServer())) ? 16 : m_rowHeight();
    return {QStyledItemDelegate::sizeHint(option, index).width(), height};
}

void WebPreviewFontListView::keyboardSearch(const QString &search)
{
    // Keys typed in quick succession extend the text, as the list's own search does.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With an interval of 400 ms, "a" and then "r" 150 ms later search for "ar", while "r" after
    // 900 ms starts afresh.
    m_typed = (now - m_lastKeyTime > QApplication::keyboardInputInterval()) ? search : m_typed + search;
    m_lastKeyTime = now;
    // The row found counts in the model's own list, so a proxy model in between makes the cast
    // fail and the search do nothing.
    auto *fonts = qobject_cast<WebPreviewFontModel *>(model());
    if (!fonts)
        return;
    const int row = WebPreviewSource::typeToSelectRow(fonts->fonts(), m_typed);
    // A miss leaves the current row alone but keeps the typed text, so further quick keys extend
    // it.
    if (row < 0)
        return;
    const QModelIndex found = fonts->index(row);
    setCurrentIndex(found);
    scrollTo(found);
}
