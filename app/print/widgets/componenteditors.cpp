/*
 * Builds and drives the forms that edit one print component each: header or footer, font
 * information, character tables, waterfall and custom text. An editor's `load` takes a shared
 * pointer to the component, fills the widgets from its keyed values and raises a flag (`m_loading`
 * or `m_filling`) so that signals fired by the filling are not mistaken for user edits. Later
 * edits go the other way: a widget signal corrects or collects the value, writes it into the same
 * component under its string key and emits a signal such as `changed` or `bandsChanged`.
 * Selections and orders that the widgets cannot hold by themselves live in members, from which
 * lists and tables are rebuilt. The free functions at the top build shared widgets and translate
 * between combo box entries and the numbers stored for them.
 */
#include "print/widgets/componenteditors.h"

#include "print/componentediting.h"
#include "print/printlayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace PrintConfig;
using namespace ComponentEditing;

namespace {

// Sizes offered by every text size box, in points; the number itself is the entry's tag, so a size
// missing here cannot be shown by `selectTag`.
const QList<int> &textSizes()
{
    static const QList<int> sizes{6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36};
    return sizes;
}

QComboBox *textSizeBox()
{
    auto *box = new QComboBox;
    for (int size : textSizes())
        box->addItem(QCoreApplication::translate("Print", "%1 pt").arg(size), size);
    return box;
}

// Selects the entry whose data equals the stored number, not the entry at that index. A number
// without an entry leaves the box as it is: 15 is not among the text sizes, so `findData` gives -1
// and nothing changes.
void selectTag(QComboBox *box, qint64 tag)
{
    const int index = box->findData(tag);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// The counterpart of `selectTag`: the number to store for the current entry. A box without a
// current entry gives 0, because an invalid QVariant converts to 0.
qint64 tag(const QComboBox *box)
{
    return box->currentData().toLongLong();
}

// The entry data are the numbers kept in the component, so entries may be reordered or reworded
// but not renumbered without changing what stored components mean.
QComboBox *positionBox()
{
    auto *box = new QComboBox;
    box->addItem(QCoreApplication::translate("Print", "Left"), 0);
    box->addItem(QCoreApplication::translate("Print", "Centred"), 1);
    box->addItem(QCoreApplication::translate("Print", "Right"), 2);
    box->addItem(QCoreApplication::translate("Print", "Left on odd, right on even pages"), 3);
    box->addItem(QCoreApplication::translate("Print", "Right on odd, left on even pages"), 4);
    return box;
}

QPushButton *smallButton(const QString &text)
{
    auto *button = new QPushButton(text);
    // Inside a dialog a push button is auto-default, and Return in a line edit or spin box would
    // then press it; turning that off keeps Return for finishing the field.
    button->setAutoDefault(false);
    return button;
}

// "All", "None" and "Invert" in a row, each calling its member of the editor.
template<typename Editor>
QHBoxLayout *selectionButtons(Editor *editor, void (Editor::*all)(), void (Editor::*none)(), void (Editor::*invert)())
{
    auto *row = new QHBoxLayout;
    const std::pair<QString, void (Editor::*)()> buttons[] = {
        {QCoreApplication::translate("Print", "&All"), all},
        {QCoreApplication::translate("Print", "&None"), none},
        {QCoreApplication::translate("Print", "&Invert"), invert}};
    for (const auto &[text, slot] : buttons) {
        QPushButton *button = smallButton(text);
        QObject::connect(button, &QPushButton::clicked, editor, slot);
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

// The entries of `all` that are not in `set`. Entries of `set` unknown to `all` disappear: {A, X}
// against [A, B, C] gives {B, C}.
QSet<QString> inverted(const QSet<QString> &set, const QStringList &all)
{
    QSet<QString> result;
    for (const QString &entry : all)
        if (!set.contains(entry))
            result.insert(entry);
    return result;
}

// Sample texts offered by the custom text editor: name → text.
const QList<std::pair<QString, QString>> &sampleTexts()
{
    static const QList<std::pair<QString, QString>> texts{
        {QStringLiteral("Alphabet"),
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "
                        "!?&@#%*()[]{}.,:;\"'")},
        {QStringLiteral("Lorem Ipsum"),
         QStringLiteral("Lorem ipsum dolor sit amet, consectetuer adipiscing elit. Integer sodales laoreet "
                        "arcu. Sed pede neque, ullamcorper nec, nonummy eget, pharetra sit amet, ipsum. Duis "
                        "vestibulum egestas felis. Integer dapibus. Proin vitae lectus sit amet felis congue "
                        "hendrerit.")},
        {QStringLiteral("Pangrams"),
         QStringLiteral("The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor "
                        "jugs. Sphinx of black quartz, judge my vow. How vexingly quick daft zebras jump!")},
        {QStringLiteral("Pangrams (German)"),
         QStringLiteral("Victor jagt zwölf Boxkämpfer quer über den großen Sylter Deich. Falsches Üben von "
                        "Xylophonmusik quält jeden größeren Zwerg.")},
        {QStringLiteral("Pangrams (French)"),
         QStringLiteral("Portez ce vieux whisky au juge blond qui fume. Voix ambiguë d'un cœur qui, au zéphyr, "
                        "préfère les jattes de kiwis.")},
    };
    return texts;
}

} // namespace

// Writes one value and announces it only if `updateValueIfNeeded` reports a store, so handlers may
// call this freely with an unchanged value. Before the first `load` there is no component and the
// call does nothing.
void ComponentEditor::store(const QString &key, const QVariant &value)
{
    if (m_component && updateValueIfNeeded(*m_component, key, value))
        emit changed();
}

// --- HeaderFooterEditor ---

HeaderFooterEditor::HeaderFooterEditor(QWidget *parent)
    : ComponentEditor(parent)
{
    // The editor itself is the drop target for image files; `dragEnterEvent` and `dropEvent`
    // handle them for the whole form.
    setAcceptDrops(true);
    m_enabled = new QCheckBox(tr("Header"));
    m_textSize = textSizeBox();
    m_height = new QSpinBox;
    m_height->setRange(0, 2000);
    m_height->setSuffix(tr(" pt"));
    m_pageNumbers = new QCheckBox(tr("Page &numbers"));
    m_totalPages = new QCheckBox(tr("With the &total"));
    m_pageNumberPosition = positionBox();
    m_showCustomText = new QCheckBox(tr("&Text"));
    m_customTextPosition = positionBox();
    m_customText = new QLineEdit;
    m_showImage = new QCheckBox(tr("&Background image"));
    m_imagePosition = positionBox();
    m_imageVertical = new QComboBox;
    // As in the position boxes, the data of the vertical and scaling entries are the stored
    // numbers.
    m_imageVertical->addItem(tr("Top"), 0);
    m_imageVertical->addItem(tr("Middle"), 1);
    m_imageVertical->addItem(tr("Bottom"), 2);
    m_imageScaling = new QComboBox;
    m_imageScaling->addItem(tr("Shrink to fit"), 0);
    m_imageScaling->addItem(tr("Stretch to the band"), 1);
    m_imageScaling->addItem(tr("Original size"), 2);
    m_imageScaling->addItem(tr("Scale to fit"), 3);
    m_imagePath = new QLineEdit;
    m_imagePath->setPlaceholderText(tr("Drop an image file here"));
    // A dropped file goes to the editor, which takes image files only, not their URL text.
    m_imagePath->setAcceptDrops(false);
    m_imageWell = new QLabel;
    m_imageWell->setFixedSize(96, 40);
    m_imageWell->setFrameShape(QFrame::StyledPanel);
    m_selectImage = smallButton(tr("Select…"));
    m_clearImage = smallButton(tr("Clear"));

    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(m_enabled);
    form->addRow(tr("Text si&ze:"), m_textSize);
    form->addRow(tr("&Height:"), m_height);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(m_pageNumbers);
    numbers->addWidget(m_totalPages);
    numbers->addStretch();
    form->addRow(numbers);
    form->addRow(tr("Position:"), m_pageNumberPosition);
    form->addRow(m_showCustomText);
    form->addRow(tr("Position:"), m_customTextPosition);
    form->addRow(tr("Te&xt:"), m_customText);
    form->addRow(m_showImage);
    form->addRow(tr("Position:"), m_imagePosition);
    form->addRow(tr("Vertical:"), m_imageVertical);
    form->addRow(tr("Scaling:"), m_imageScaling);
    form->addRow(tr("&Image:"), m_imagePath);
    auto *imageRow = new QHBoxLayout;
    imageRow->addWidget(m_imageWell);
    imageRow->addStretch();
    imageRow->addWidget(m_selectImage);
    imageRow->addWidget(m_clearImage);
    form->addRow(imageRow);

    // The flag is tested here as well as in `hardChange`, because `enabledToggled` is emitted
    // whatever `hardChange` does and would otherwise fire while a component is being loaded.
    connect(m_enabled, &QCheckBox::toggled, this, [this] {
        if (m_loading)
            return;
        hardChange();
        emit enabledToggled();
    });
    // `editingFinished` comes on Return or loss of focus, so a half-typed height is not corrected
    // under the user's hands, and the `setValue` calls in `load` and `hardChange` do not trigger
    // it.
    connect(m_height, &QSpinBox::editingFinished, this, &HeaderFooterEditor::hardChange);
    for (QCheckBox *box : {m_pageNumbers, m_totalPages, m_showCustomText, m_showImage})
        connect(box, &QCheckBox::toggled, this, &HeaderFooterEditor::softChange);
    for (QComboBox *box : {m_textSize, m_pageNumberPosition, m_customTextPosition, m_imagePosition,
                           m_imageVertical, m_imageScaling})
        connect(box, &QComboBox::currentIndexChanged, this, &HeaderFooterEditor::softChange);
    // `textEdited` reports typing only, not `setText`, so filling the field in `load` stores
    // nothing. The path waits for `editingFinished`, which avoids trying to read an image for
    // every partial path.
    connect(m_customText, &QLineEdit::textEdited, this, &HeaderFooterEditor::softChange);
    connect(m_imagePath, &QLineEdit::editingFinished, this, &HeaderFooterEditor::softChange);
    // Builds the file filter from the formats the installed Qt plugins can read: "png" and "bmp"
    // become "*.png *.bmp" inside the parentheses, where QFileDialog looks for patterns. A
    // cancelled dialog returns an empty path and keeps the current image; only the Clear button
    // empties it.
    connect(m_selectImage, &QPushButton::clicked, this, [this] {
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
        const QString path = QFileDialog::getOpenFileName(this, tr("Select Image"), QString(),
                                                          tr("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
        if (!path.isEmpty())
            setImagePath(path);
    });
    connect(m_clearImage, &QPushButton::clicked, this, [this] {
        QMessageBox box(QMessageBox::Information, tr("Warning"), tr("Do you really want to clear the image?"),
                        QMessageBox::NoButton, this);
        QPushButton *clear = box.addButton(tr("Clear"), QMessageBox::AcceptRole);
        box.addButton(tr("Don't clear"), QMessageBox::RejectRole);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        // Compared with the button itself, so that Escape or closing the box counts as not
        // clearing.
        if (box.clickedButton() == clear)
            setImagePath(QString());
    });
}

// Shows the component's values without writing any back. `m_loading` must stay set until the end:
// each check box and combo box that changes calls `softChange`, which would otherwise store all
// the widgets, including those not filled yet, over the new component.
void HeaderFooterEditor::load(PageConfigModel::ComponentPtr component)
{
    m_loading = true;
    m_component = std::move(component);
    const Component &c = *m_component;
    m_enabled->setText(componentType(c) == Header ? tr("Header") : tr("Footer"));
    m_enabled->setChecked(boolValue(c, QStringLiteral("enabled")));
    selectTag(m_textSize, intValue(c, QStringLiteral("textSize")));
    // Clamped as a 64-bit number before the conversion to int, so a huge stored value cannot wrap.
    // A stored 5000 shows as 2000, while the component keeps 5000 until `hardChange` next runs.
    m_height->setValue(int(std::clamp<qint64>(intValue(c, QStringLiteral("height")), 0, 2000)));
    m_pageNumbers->setChecked(boolValue(c, QStringLiteral("showPageNumbers")));
    m_totalPages->setChecked(boolValue(c, QStringLiteral("showTotalPageNumbers")));
    selectTag(m_pageNumberPosition, intValue(c, QStringLiteral("pageNumbersPosition")));
    m_showCustomText->setChecked(boolValue(c, QStringLiteral("showCustomText")));
    selectTag(m_customTextPosition, intValue(c, QStringLiteral("customTextPosition")));
    m_customText->setText(stringValue(c, QStringLiteral("customTextValue")));
    m_showImage->setChecked(boolValue(c, QStringLiteral("showBackgroundImage")));
    selectTag(m_imagePosition, intValue(c, QStringLiteral("backgroundImagePosition")));
    selectTag(m_imageVertical, intValue(c, QStringLiteral("backgroundImageVerticalPosition")));
    selectTag(m_imageScaling, intValue(c, QStringLiteral("backgroundImageScaling")));
    m_imagePath->setText(stringValue(c, QStringLiteral("backgroundImageValue")));
    // Comes after the position boxes are set, since the preview takes its alignment from them.
    showImage();
    enableControls();
    m_loading = false;
}

// Two levels of dependence: the band must be on, and the details of page numbers, text and image
// also need their own check box. Disabled widgets keep their values, and `softChange` stores those
// too, so switching a part off and on again loses nothing.
void HeaderFooterEditor::enableControls()
{
    // A check box that is itself disabled counts as off, even when checked; this also covers the
    // case where the whole editor is disabled by a parent.
    const bool on = m_enabled->isChecked() && m_enabled->isEnabled();
    for (QWidget *w : std::initializer_list<QWidget *>{m_textSize, m_height, m_pageNumbers, m_showCustomText, m_showImage})
        w->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{m_totalPages, m_pageNumberPosition})
        w->setEnabled(on && m_pageNumbers->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{m_customTextPosition, m_customText})
        w->setEnabled(on && m_showCustomText->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{m_imagePosition, m_imageVertical, m_imageScaling, m_imagePath,
                                                       m_selectImage, m_clearImage, m_imageWell})
        w->setEnabled(on && m_showImage->isChecked());
}

// Stores the on/off state and the height, the two values kept apart from `softChange`, and reports
// them through `changed` rather than `bandsChanged`.
void HeaderFooterEditor::hardChange()
{
    if (m_loading || !m_component)
        return;
    enableControls();
    const qint64 height = correctedBandHeight(m_height->value());
    // Shows the corrected height in place of the typed one; `editingFinished` is not raised by
    // this, so the slot does not call itself.
    m_height->setValue(int(height));
    bool stored = updateValueIfNeeded(*m_component, QStringLiteral("enabled"), m_enabled->isChecked());
    // The call stands before `||` on purpose: the other way round, a changed "enabled" would
    // short-circuit and the new height would not be stored.
    stored = updateValueIfNeeded(*m_component, QStringLiteral("height"), height) || stored;
    if (stored)
        emit changed();
}

// Writes every value except "enabled" and "height", whichever widget changed. There is no
// comparison with the old values, so `bandsChanged` is emitted even when nothing differs, for
// example when the path field merely loses focus.
void HeaderFooterEditor::softChange()
{
    if (m_loading || !m_component)
        return;
    enableControls();
    Component &c = *m_component;
    c.insert(QStringLiteral("textSize"), tag(m_textSize));
    c.insert(QStringLiteral("pageNumbersPosition"), tag(m_pageNumberPosition));
    c.insert(QStringLiteral("customTextPosition"), tag(m_customTextPosition));
    c.insert(QStringLiteral("backgroundImagePosition"), tag(m_imagePosition));
    c.insert(QStringLiteral("backgroundImageVerticalPosition"), tag(m_imageVertical));
    c.insert(QStringLiteral("backgroundImageScaling"), tag(m_imageScaling));
    c.insert(QStringLiteral("showPageNumbers"), m_pageNumbers->isChecked());
    c.insert(QStringLiteral("showTotalPageNumbers"), m_totalPages->isChecked());
    c.insert(QStringLiteral("showCustomText"), m_showCustomText->isChecked());
    c.insert(QStringLiteral("showBackgroundImage"), m_showImage->isChecked());
    c.insert(QStringLiteral("customTextValue"), m_customText->text());
    c.insert(QStringLiteral("backgroundImageValue"), m_imagePath->text());
    // Reloads the preview on each soft change, because the path or either position box may be what
    // changed.
    showImage();
    emit bandsChanged();
}

// Common end of the file dialog, the Clear button and a drop. `setText` raises neither
// `textEdited` nor `editingFinished`, so `softChange` has to be called explicitly.
void HeaderFooterEditor::setImagePath(const QString &path)
{
    m_imagePath->setText(path);
    softChange();
}

// Reads the file named in the path field and shows it scaled in the small well. The component is
// not touched, so a path that cannot be read stays stored and only the preview is empty.
void HeaderFooterEditor::showImage()
{
    const QString path = m_imagePath->text();
    QImageReader reader(path);
    // A preview in the well only; a file that is no image leaves it empty.
    QImage image = path.isEmpty() ? QImage() : reader.read();
    if (image.isNull()) {
        m_imageWell->clear();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Scales in device pixels and then marks the image with the ratio, to stay sharp on
    // high-density screens. At ratio 2 the well of 96×40 is 192×80 device pixels; an image of
    // 400×100 becomes 192×48 and is drawn 96×24 in size.
    image = image.scaled(m_imageWell->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    m_imageWell->setAlignment(imageAlignment(int(tag(m_imagePosition)), int(tag(m_imageVertical)), 1));
    m_imageWell->setPixmap(QPixmap::fromImage(image));
}

// Takes exactly one local file, and only while the path field is enabled, that is while the band
// and its image are switched on. The file's content is not looked at until the drop.
void HeaderFooterEditor::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_imagePath->isEnabled() && event->mimeData()->hasUrls() && event->mimeData()->urls().size() == 1
        && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void HeaderFooterEditor::dropEvent(QDropEvent *event)
{
    // `value(0)` gives an empty URL for an empty list, which ends as an empty path that the reader
    // cannot read, so nothing is changed.
    const QString path = event->mimeData()->urls().value(0).toLocalFile();
    if (!QImageReader(path).canRead())
        return;
    setImagePath(path);
    event->acceptProposedAction();
}

// --- InformationEditor ---

InformationEditor::InformationEditor(QWidget *parent)
    : ComponentEditor(parent)
{
    // The titles in their initial row order; the getters that come with them are not needed here.
    // `m_titles` is from then on the editor's row order, changed by dragging and left alone by
    // `load`, so an order set for one component still shows for the next.
    for (const auto &[title, getter] : PrintLayout::informationTitles())
        m_titles.append(title);
    m_table = new QTreeWidget;
    m_table->setColumnCount(3);
    m_table->setHeaderLabels({tr("First"), tr("Following"), tr("Information")});
    m_table->headerItem()->setToolTip(0, tr("First Page"));
    m_table->headerItem()->setToolTip(1, tr("Following Pages"));
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setDragDropMode(QAbstractItemView::InternalMove);
    m_table->header()->setSectionsClickable(true);
    m_table->header()->setStretchLastSection(true);
    m_table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_maxLines = new QSpinBox;
    m_maxLines->setRange(0, 1000);
    m_textSize = textSizeBox();

    QHBoxLayout *buttons = selectionButtons(this, &InformationEditor::selectAll, &InformationEditor::deselectAll,
                                            &InformationEditor::invertSelection);
    auto *form = new QFormLayout;
    form->addRow(tr("Most &lines per value:"), m_maxLines);
    form->addRow(tr("Text si&ze:"), m_textSize);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    layout->addLayout(form);

    // A click on either check column's header inverts that column; the title column has no such
    // action.
    connect(m_table->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column < 2)
            invertColumn(column);
    });
    connect(m_table, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // The signal also fires for the check states set by `showChecks`, hence the flag, and for
        // changes in the title column, which hold no selection.
        if (m_filling || column > 1)
            return;
        QSet<QString> &set = column == 0 ? m_first : m_following;
        // The sets hold the untranslated title from the item's data; the visible text is
        // translated and would not match the stored names.
        const QString title = item->data(2, Qt::UserRole).toString();
        if (item->checkState(column) == Qt::Checked)
            set.insert(title);
        else
            set.remove(title);
        save();
    });
    // A row dragged inside the table: the new order is read back once the move is done.
    connect(m_table->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_filling)
            return;
        QMetaObject::invokeMethod(this, [this] {
            QStringList order;
            for (int i = 0; i < m_table->topLevelItemCount(); ++i)
                order.append(m_table->topLevelItem(i)->data(2, Qt::UserRole).toString());
            // The order is taken over only if the table holds as many rows as there are titles, so
            // a state with a row absent or doubled cannot damage `m_titles`. Saving then rewrites
            // both stored lists in the new order.
            if (order.size() == m_titles.size() && order != m_titles) {
                m_titles = order;
                save();
            }
        }, Qt::QueuedConnection);
    });
    connect(m_maxLines, &QSpinBox::editingFinished, this, [this] {
        const qint64 lines = correctedMaxLines(m_maxLines->value());
        m_maxLines->setValue(int(lines));
        store(QStringLiteral("maxLines"), lines);
    });
    connect(m_textSize, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        store(QStringLiteral("textSize"), tag(m_textSize));
        // Emitted for every choice made by the user, also when the store found nothing to change,
        // unlike `changed`.
        emit textSizeChosen(tag(m_textSize));
    });
}

// `comesAfterHeader` says whether the choices for following pages apply; it affects only what the
// second column shows, not the set read from the component.
void InformationEditor::load(PageConfigModel::ComponentPtr component, bool comesAfterHeader)
{
    m_component = std::move(component);
    m_comesAfterHeader = comesAfterHeader;
    const QStringList first = stringList(*m_component, QStringLiteral("infos"));
    const QStringList following = stringList(*m_component, QStringLiteral("followingInfos"));
    // Sets serve the look-ups; the order of the stored lists is not kept but made again from
    // `m_titles` when saving.
    m_first = QSet<QString>(first.begin(), first.end());
    m_following = QSet<QString>(following.begin(), following.end());
    m_filling = true;
    m_maxLines->setValue(int(std::clamp<qint64>(intValue(*m_component, QStringLiteral("maxLines")), 0, 1000)));
    selectTag(m_textSize, intValue(*m_component, QStringLiteral("textSize")));
    m_filling = false;
    fillTable();
}

// Rebuilds the rows in the order of `m_titles`. The flag is a plain bool and does not nest, so it
// is reset before `showChecks`, which raises and resets it itself.
void InformationEditor::fillTable()
{
    m_filling = true;
    m_table->clear();
    for (const QString &title : m_titles) {
        auto *item = new QTreeWidgetItem(m_table);
        // Without the drop-enabled flag a row cannot be dropped onto another and become its child,
        // only between rows; reading the order back relies on all rows being top-level items.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable);
        item->setData(2, Qt::UserRole, title);
        item->setText(2, QCoreApplication::translate("LocalizableSpecial", title.toUtf8().constData()));
    }
    m_filling = false;
    showChecks();
}

void InformationEditor::showChecks()
{
    m_filling = true;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(i);
        const QString title = item->data(2, Qt::UserRole).toString();
        // Setting a check state, even the first one, raises `itemChanged`; `m_filling` keeps that
        // from running the handler and so `save` again from within `save`.
        item->setCheckState(0, m_first.contains(title) ? Qt::Checked : Qt::Unchecked);
        // Following pages repeat only what stands in the first content row; elsewhere the
        // boxes show empty and keep what is stored.
        item->setCheckState(1, m_comesAfterHeader && m_following.contains(title) ? Qt::Checked : Qt::Unchecked);
        if (!m_comesAfterHeader)
            item->setData(1, Qt::CheckStateRole, QVariant());
    }
    m_filling = false;
}

// Brings the boxes in line with the sets, then stores both lists in row order. With rows A, B, C
// and the set {C, A} the order to store is A, C.
void InformationEditor::save()
{
    if (!m_component)
        return;
    // Also called from the table's own change signal: the items stay, only their boxes change.
    showChecks();
    // Both results are computed before they are combined, so a change of the first list does not
    // skip the second, and one `changed` covers both.
    const bool a = updateValueIfNeeded(*m_component, QStringLiteral("infos"), QVariant(titlesInOrder(m_titles, m_first)));
    const bool b = updateValueIfNeeded(*m_component, QStringLiteral("followingInfos"), QVariant(titlesInOrder(m_titles, m_following)));
    if (a || b)
        emit changed();
}

void InformationEditor::selectAll()
{
    m_first = QSet<QString>(m_titles.begin(), m_titles.end());
    m_following = m_first;
    save();
}

void InformationEditor::deselectAll()
{
    m_first.clear();
    m_following.clear();
    save();
}

void InformationEditor::invertColumn(int column)
{
    // A reference, so that the assignment below replaces the member set itself.
    QSet<QString> &set = column == 0 ? m_first : m_following;
    set = inverted(set, m_titles);
    save();
}

void InformationEditor::invertSelection()
{
    m_first = inverted(m_first, m_titles);
    m_following = inverted(m_following, m_titles);
    save();
}

// --- CharactersEditor ---

CharactersEditor::CharactersEditor(QWidget *parent)
    : ComponentEditor(parent)
{
    m_cellsPerRow = new QSpinBox;
    m_cellsPerRow->setRange(0, 100);
    m_html = new QCheckBox(tr("&HTML"));
    m_unicode = new QCheckBox(tr("&Unicode"));
    m_keystroke = new QCheckBox(tr("&Keystroke"));
    m_search = new QLineEdit;
    m_search->setPlaceholderText(tr("Search Ranges"));
    m_search->setClearButtonEnabled(true);
    m_list = new QListWidget;
    m_list->setUniformItemSizes(true);
    auto *form = new QFormLayout;
    form->addRow(tr("&Cells per row:"), m_cellsPerRow);
    auto *captions = new QHBoxLayout;
    captions->addWidget(m_html);
    captions->addWidget(m_unicode);
    captions->addWidget(m_keystroke);
    captions->addStretch();
    form->addRow(tr("Captions:"), captions);
    QHBoxLayout *buttons = selectionButtons(this, &CharactersEditor::selectAllShown, &CharactersEditor::deselectAllShown,
                                            &CharactersEditor::invertShown);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_cellsPerRow, &QSpinBox::editingFinished, this, [this] {
        const qint64 cells = correctedCellsPerRow(m_cellsPerRow->value());
        m_cellsPerRow->setValue(int(cells));
        store(QStringLiteral("cellsPerRow"), cells);
    });
    const std::pair<QCheckBox *, QString> flags[] = {{m_html, QStringLiteral("showHtml")},
                                                      {m_unicode, QStringLiteral("showUnicode")},
                                                      {m_keystroke, QStringLiteral("showKeystroke")}};
    // The lambda copies the key because `key` refers into the local array, which is gone once the
    // constructor returns. These flags are stored as the numbers 1 and 0, where the header and
    // footer editor stores booleans; both are read back with `boolValue`.
    for (const auto &[box, key] : flags)
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            if (!m_filling)
                store(key, qint64(on ? 1 : 0));
        });
    connect(m_search, &QLineEdit::textChanged, this, &CharactersEditor::fillList);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_filling)
            return;
        const QString range = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            m_selected.insert(range);
        else
            m_selected.remove(range);
        save();
    });
    // Activating a row toggles its box; the resulting `itemChanged` does the storing, so nothing
    // is saved here.
    connect(m_list, &QListWidget::itemActivated, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

// The search text is kept from the previous component, so the list may come up filtered;
// `m_selected` still receives all the stored ranges.
void CharactersEditor::load(PageConfigModel::ComponentPtr component)
{
    m_component = std::move(component);
    m_filling = true;
    m_cellsPerRow->setValue(int(std::clamp<qint64>(intValue(*m_component, QStringLiteral("cellsPerRow")), 0, 100)));
    m_html->setChecked(boolValue(*m_component, QStringLiteral("showHtml")));
    m_unicode->setChecked(boolValue(*m_component, QStringLiteral("showUnicode")));
    m_keystroke->setChecked(boolValue(*m_component, QStringLiteral("showKeystroke")));
    const QStringList ranges = stringList(*m_component, QStringLiteral("selectedUnicodeRanges"));
    m_selected = QSet<QString>(ranges.begin(), ranges.end());
    m_filling = false;
    fillList();
}

// Shows the ranges matching the search text, with checks taken from `m_selected`. The list is only
// a view: a selected range that is filtered out stays selected and returns checked when the search
// is cleared.
void CharactersEditor::fillList()
{
    m_filling = true;
    m_list->clear();
    for (const UnicodeRange &range : rangesMatching(m_search->text())) {
        auto *item = new QListWidgetItem(range.title, m_list);
        item->setData(Qt::UserRole, range.range);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_selected.contains(range.range) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

template<typename F>
void CharactersEditor::forShown(F change)
{
    // The identifiers are read from the items, so `change` may alter `m_selected` but not the list
    // being walked. The list is rebuilt afterwards to show the new checks, and one `save` covers
    // all the rows.
    for (int i = 0; i < m_list->count(); ++i)
        change(m_list->item(i)->data(Qt::UserRole).toString());
    fillList();
    save();
}

void CharactersEditor::selectAllShown()
{
    forShown([this](const QString &range) { m_selected.insert(range); });
}

void CharactersEditor::deselectAllShown()
{
    forShown([this](const QString &range) { m_selected.remove(range); });
}

void CharactersEditor::invertShown()
{
    // `QSet::remove` returns whether the entry was there, so one call both tests and unselects.
    // With A and B shown and A and C selected, the result is B and C: the hidden C is untouched.
    forShown([this](const QString &range) {
        if (!m_selected.remove(range))
            m_selected.insert(range);
    });
}

void CharactersEditor::save()
{
    // A QSet has no dependable order; sorting makes the same selection give the same list, so that
    // `store` can recognise an unchanged value.
    store(QStringLiteral("selectedUnicodeRanges"), QVariant(sortedRanges(QStringList(m_selected.begin(), m_selected.end()))));
}

// --- WaterfallEditor ---

WaterfallEditor::WaterfallEditor(QWidget *parent)
    : ComponentEditor(parent)
{
    m_text = new QLineEdit;
    m_list = new QListWidget;
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto *add = smallButton(tr("&Add"));
    m_remove = smallButton(tr("&Remove"));
    auto *reset = smallButton(tr("R&eset"));
    auto *form = new QFormLayout;
    form->addRow(tr("&Text:"), m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(reset);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Sizes (pt):")));
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_component)
            return;
        m_component->insert(QStringLiteral("waterfallText"), text);
        emit changed();
    });
    connect(add, &QPushButton::clicked, this, &WaterfallEditor::addSize);
    connect(m_remove, &QPushButton::clicked, this, &WaterfallEditor::removeSize);
    connect(reset, &QPushButton::clicked, this, [this] {
        QMessageBox box(QMessageBox::Critical, tr("Warning"), tr("Do you really want to reset the settings?"),
                        QMessageBox::NoButton, this);
        QPushButton *yes = box.addButton(tr("Reset"), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        if (box.clickedButton() == yes)
            resetSizes();
    });
    connect(m_list, &QListWidget::currentRowChanged, this, &WaterfallEditor::updateRemoveButton);
    // Rows stand in the order of `m_sizes`, so the item's row is the index of the size being
    // edited; `m_filling` keeps texts set by the program out of `editSize`.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            editSize(m_list->row(item), item->text());
    });
}

void WaterfallEditor::load(PageConfigModel::ComponentPtr component)
{
    m_component = std::move(component);
    m_text->setText(stringValue(*m_component, QStringLiteral("waterfallText")));
    // Only the editor's copy is sorted here; the component keeps its list until the first edit
    // passes through `refresh`.
    m_sizes = sortedSizes(stringList(*m_component, QStringLiteral("waterfallSizes")));
    showSizes();
    updateRemoveButton();
}

// Rebuilds all the rows from `m_sizes`, which deletes the existing items, so it must not run while
// one of them is still being edited or is emitting a signal.
void WaterfallEditor::showSizes()
{
    m_filling = true;
    m_list->clear();
    for (const QString &size : std::as_const(m_sizes)) {
        auto *item = new QListWidgetItem(size, m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_filling = false;
}

// Last step of each change to the sizes: sorts, rebuilds the list, selects and stores. Unlike
// `store` it does not compare, so `changed` is emitted each time. Without `selectSize` no row is
// current afterwards, and Remove stays off until one is chosen.
void WaterfallEditor::refresh(const QString &selectSize)
{
    m_sizes = sortedSizes(m_sizes);
    showSizes();
    if (!selectSize.isEmpty()) {
        // Searched by value, because sorting may have moved the size to another row.
        m_list->setCurrentRow(int(m_sizes.indexOf(selectSize)));
        m_list->scrollToItem(m_list->currentItem());
    }
    updateRemoveButton();
    if (m_component) {
        m_component->insert(QStringLiteral("waterfallSizes"), QVariant(m_sizes));
        emit changed();
    }
}

// The last remaining size cannot be removed; `removeSize` checks the same rule again for itself.
void WaterfallEditor::updateRemoveButton()
{
    m_remove->setEnabled(m_list->currentRow() >= 0 && m_sizes.size() > 1);
}

void WaterfallEditor::addSize()
{
    const QString size = addedSize(m_sizes);
    m_sizes.append(size);
    refresh(size);
    m_list->editItem(m_list->item(0));
}

void WaterfallEditor::removeSize()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_sizes.size() || m_sizes.size() <= 1)
        return;
    m_sizes.removeAt(row);
    refresh();
}

// Restores the sizes of the default waterfall component; the sample text stays as the user left
// it.
void WaterfallEditor::resetSizes()
{
    m_sizes = stringList(defaultComponent(Waterfall), QStringLiteral("waterfallSizes"));
    refresh();
}

// Takes the text typed into a row. A refused text is put back and edited again; an accepted one
// replaces the size at that row and is sorted in later. Returns whether it was accepted.
bool WaterfallEditor::editSize(int row, const QString &text)
{
    if (row < 0 || row >= m_sizes.size())
        return false;
    const std::optional<QString> accepted = acceptedSize(text, m_sizes, row);
    if (!accepted) {
        QApplication::beep();
        // Editing goes on in the same row with what was there.
        m_filling = true;
        m_list->item(row)->setText(m_sizes.at(row));
        m_filling = false;
        // Queued, because this runs inside the change signal while the old cell editor is still
        // finishing. The row is checked again, as the list may have become shorter by then.
        QMetaObject::invokeMethod(this, [this, row] {
            if (row < m_list->count())
                m_list->editItem(m_list->item(row));
        }, Qt::QueuedConnection);
        return false;
    }
    m_sizes[row] = *accepted;
    // `refresh` deletes the very item whose change signal is being delivered, so it has to wait
    // for the event loop. The accepted text is copied into the lambda, since the local value does
    // not live that long.
    QMetaObject::invokeMethod(this, [this, size = *accepted] { refresh(size); }, Qt::QueuedConnection);
    return true;
}

// --- CustomTextEditor ---

CustomTextEditor::CustomTextEditor(QWidget *parent)
    : ComponentEditor(parent)
{
    m_text = new QPlainTextEdit;
    // Tab moves to the next control instead of being typed into the text.
    m_text->setTabChangesFocus(true);
    m_size = new QSlider(Qt::Horizontal);
    m_size->setRange(4, 144);
    m_lines = new QSlider(Qt::Horizontal);
    m_lines->setRange(1, 100);
    m_sizeLabel = new QLabel;
    m_linesLabel = new QLabel;
    // Keeps the label wide enough for three digits, so the slider does not change its length
    // between "4 pt" and "144 pt".
    m_sizeLabel->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("000 pt")));
    m_alignment = new QButtonGroup(this);
    auto *alignmentRow = new QHBoxLayout;
    alignmentRow->setSpacing(0);
    // Listed in display order, while the numbers are the stored alignments: centred is shown
    // second but stored as 2, right is third but stored as 1. The number becomes the button's id
    // in the group, and `icons` must follow the order of this array.
    const std::pair<QString, int> segments[] = {{tr("Left"), 0}, {tr("Centred"), 2}, {tr("Right"), 1}, {tr("Justified"), 3}};
    const QString icons[] = {QStringLiteral("format-justify-left"), QStringLiteral("format-justify-center"),
                             QStringLiteral("format-justify-right"), QStringLiteral("format-justify-fill")};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton;
        button->setCheckable(true);
        button->setIcon(QIcon::fromTheme(icons[i]));
        // A platform without such an icon theme gets the name as text, so the button is not blank.
        if (button->icon().isNull())
            button->setText(segments[i].first);
        button->setToolTip(segments[i].first);
        button->setAccessibleName(segments[i].first);
        m_alignment->addButton(button, segments[i].second);
        alignmentRow->addWidget(button);
    }
    alignmentRow->addStretch();
    m_samples = new QComboBox;
    // Entry 0 is a caption without data, shown whenever the text is not a sample just chosen; the
    // handler of the box ignores it.
    m_samples->addItem(tr("Sample Texts"));
    // A copy, because the shared list is constant and is sorted here by name.
    QList<std::pair<QString, QString>> samples = sampleTexts();
    std::sort(samples.begin(), samples.end());
    for (const auto &[name, text] : samples)
        m_samples->addItem(name, text);

    auto *form = new QFormLayout;
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_size, 1);
    sizeRow->addWidget(m_sizeLabel);
    auto *linesRow = new QHBoxLayout;
    linesRow->addWidget(m_lines, 1);
    linesRow->addWidget(m_linesLabel);
    // A label of a row of controls names its first one for the mnemonic.
    auto *sizeLabel = new QLabel(tr("Si&ze:"));
    sizeLabel->setBuddy(m_size);
    auto *linesLabel = new QLabel(tr("&Lines:"));
    linesLabel->setBuddy(m_lines);
    form->addRow(sizeLabel, sizeRow);
    form->addRow(linesLabel, linesRow);
    form->addRow(tr("Alignment:"), alignmentRow);
    form->addRow(tr("&Sample:"), m_samples);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(form);

    // Typing stores the text and sets the box back to its caption, since the text is no longer the
    // sample as offered. Choosing a sample sets `m_filling` first, so its name stays visible.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        store(QStringLiteral("costomtextText"), m_text->toPlainText());
        const QSignalBlocker blocker(m_samples);
        m_samples->setCurrentIndex(0);
    });
    connect(m_size, &QSlider::valueChanged, this, [this](int value) {
        showLabels();
        if (!m_filling)
            store(QStringLiteral("costomtextSize"), qint64(value));
    });
    connect(m_lines, &QSlider::valueChanged, this, [this](int value) {
        showLabels();
        if (!m_filling)
            store(QStringLiteral("costomtextLines"), qint64(value));
    });
    // `idClicked` comes from a click only, so checking a button in `load` stores nothing and the
    // flag is not needed.
    connect(m_alignment, &QButtonGroup::idClicked, this, [this](int id) {
        store(QStringLiteral("costomtextAlignment"), qint64(id));
    });
    connect(m_samples, &QComboBox::activated, this, [this](int index) {
        if (index <= 0)
            return;
        const QString text = m_samples->itemData(index).toString();
        m_filling = true;
        m_text->setPlainText(text);
        m_filling = false;
        // Stored explicitly, because the text's own handler was held off by `m_filling`.
        store(QStringLiteral("costomtextText"), text);
    });
}

// The keys are spelled "costomtext…" here and in the handlers; both sides must agree, or edits
// would be stored where `load` does not find them.
void CustomTextEditor::load(PageConfigModel::ComponentPtr component)
{
    m_component = std::move(component);
    m_filling = true;
    m_text->setPlainText(stringValue(*m_component, QStringLiteral("costomtextText")));
    // The slider limits what it shows: a stored 200 appears as 144, and because `m_filling` is set
    // the component keeps 200 until the slider is moved.
    m_size->setValue(int(intValue(*m_component, QStringLiteral("costomtextSize"))));
    m_lines->setValue(int(intValue(*m_component, QStringLiteral("costomtextLines"))));
    // A stored number without a button gives null, and the button checked before stays checked.
    if (QAbstractButton *button = m_alignment->button(int(intValue(*m_component, QStringLiteral("costomtextAlignment")))))
        button->setChecked(true);
    m_samples->setCurrentIndex(0);
    // Called explicitly, because a slider emits `valueChanged` only for a different value: loading
    // size 4 into a new editor, whose slider already stands at its minimum of 4, would leave the
    // label empty.
    showLabels();
    m_filling = false;
}

void CustomTextEditor::showLabels()
{
    m_sizeLabel->setText(tr("%1 pt").arg(m_size->value()));
    m_linesLabel->setText(QString::number(m_lines->value()));
}
