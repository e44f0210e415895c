/*
 * Shows the document's inactive fonts as a tree, with the possible matches of a font as choice
 * rows below it, and turns button presses into events for Typarium. Rows hold only an index into
 * m_fontList, never a font itself; after most actions synchronizeDialog() rebuilds all rows from
 * that list, and updateFontList() then sets labels and buttons to fit the selection. While the
 * dialog is shown it is registered for notices, which a timer delivers and which lead to the same
 * rebuild. The dialog accepts itself once no inactive font is left. Replacements are only
 * collected here; the caller takes them after acceptance.
 */
#include "typariumdialog.h"

#include "host/illustratorhost.h"
#include "tpxcontroller.h"
#include "tpxlanguagemgr.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace TPX::Illustrator {

namespace {

// Stored in column 0 of every row: the kind of row, its container ID and the font's index in
// m_fontList. A choice row carries its parent's font index but its own container ID.
constexpr int kKindRole = Qt::UserRole;
constexpr int kContainerRole = Qt::UserRole + 1;
constexpr int kFontRole = Qt::UserRole + 2;
constexpr int kLineHeight = 16;

QString qs(const std::string &text) { return QString::fromStdString(text); }

// Passing no host keeps the existing manager. If there is none yet, one without a host is made,
// and the texts read "strtable error".
QString languageString(int number)
{
    const TPXLanguageMgr *manager = TPXLanguageMgr::getLanguageMgr(nullptr, false);
    return qs(manager->getString(number));
}

} // namespace

TypariumReplaceDialog::TypariumReplaceDialog(IIllustratorHost *host, QWidget *parent)
    : QDialog(parent), m_host(host), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("replaceDialog"));
    setWindowTitle(languageString(18));
    m_list->setObjectName(QStringLiteral("hostFonts"));
    m_list->setAccessibleName(tr("Fonts of the host"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(languageString(9), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(languageString(10), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // The choice is stored before accept() ends the dialog, because getSelectedFont() reads the
    // stored name and not the list.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeSelection();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating an entry, for instance by a double click, does the same as choosing it and
    // pressing OK.
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        takeSelection();
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 420);
}

// One dialog object serves every replace(), so the list is filled on showing and not in the
// constructor. Clearing also drops the earlier choice, which must not carry over to the next
// fonts.
void TypariumReplaceDialog::showEvent(QShowEvent *event)
{
    // The host's fonts as they are now; nothing chosen yet.
    m_selected.clear();
    m_list->clear();
    if (m_host)
        for (const std::string &name : m_host->fontNames())
            m_list->addItem(qs(name.substr(0, 999)));
    QDialog::showEvent(event);
}

// Without a current item the name stays empty, which getSelectedFont() reports as no choice even
// after OK.
void TypariumReplaceDialog::takeSelection()
{
    m_selected.clear();
    if (const QListWidgetItem *item = m_list->currentItem())
        m_selected = item->text().toStdString().substr(0, 511);
}

// Returns 0 with the name filled in, or 1 with `name` untouched after a cancel or an empty choice.
int TypariumReplaceDialog::getSelectedFont(std::string &name) const
{
    if (m_selected.empty() || result() != QDialog::Accepted)
        return 1;
    name = m_selected;
    return 0;
}

TypariumDialog::TypariumDialog(const TPXFontList &fonts, IIllustratorHost *host, QWidget *parent)
    : QDialog(parent), m_fontList(fonts), m_host(host), m_replaceDialog(new TypariumReplaceDialog(host, this)),
      m_list(new QTreeWidget(this)), m_refresh(new QTimer(this)), m_versionCheck(&TPXController::CheckRunningVersion)
{
    setObjectName(QStringLiteral("missingFontsDialog"));
    setWindowTitle(QStringLiteral("Typarium"));
    m_list->setObjectName(QStringLiteral("fonts"));
    m_list->setAccessibleName(tr("Missing fonts"));
    m_list->setColumnCount(4);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setWordWrap(true);
    m_list->setRootIsDecorated(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 220);
    m_list->setColumnWidth(1, 110);
    m_list->setColumnWidth(2, 150);

    auto *buttons = new QHBoxLayout;
    // Each pair is an object name and a string number. button() finds the widgets by these names,
    // so a renamed one breaks the connections below and updateFontList().
    const std::pair<const char *, int> names[] = {{"info", 5}, {"buy", 6}, {"activate", 8}, {"replace", 7}};
    for (const auto &[name, number] : names) {
        auto *button = new QPushButton(text(number), this);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *cancel = new QPushButton(text(10), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *ok = new QPushButton(text(9), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(680, 380);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(button("info"), &QPushButton::clicked, this, &TypariumDialog::info);
    connect(button("buy"), &QPushButton::clicked, this, &TypariumDialog::buy);
    connect(button("activate"), &QPushButton::clicked, this, &TypariumDialog::activate);
    connect(button("replace"), &QPushButton::clicked, this, &TypariumDialog::replace);
    // Every change of selection recomputes which buttons are usable, so the slots can rely on that
    // state.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TypariumDialog::updateFontList);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TypariumDialog::showRow);
    // Notices from the core's reader reach the dialog on this thread through push.
    connect(m_refresh, &QTimer::timeout, this, [] { NotifiyHandlerFactory::getNotifyHandler(false)->push(); });
}

// Covers a dialog destroyed without passing through done(); otherwise the handler would keep a
// pointer to a dead object.
TypariumDialog::~TypariumDialog()
{
    if (m_registered)
        NotifiyHandlerFactory::getNotifyHandler(false)->unregisterNotifier(this);
}

// The replace dialog is a child too and has its own "ok" and "cancel". findChild() prefers direct
// children, so this dialog's buttons must stay its direct children to be the ones found.
QPushButton *TypariumDialog::button(const char *name) const { return findChild<QPushButton *>(QLatin1String(name)); }

QString TypariumDialog::text(int number) const { return languageString(number); }

void TypariumDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A repeated show event must not register twice; done() clears the flag, so showing the dialog
    // again registers it again.
    if (!m_registered) {
        NotifiyHandlerFactory::getNotifyHandler(false)->registerNotifier(this);
        m_registered = true;
        m_refresh->start(500);
        m_list->setFocus();
        // Nothing may be missing any more: the dialog then ends once its loop runs.
        QTimer::singleShot(0, this, &TypariumDialog::synchronizeDialog);
    }
}

// accept() and reject() both end here, which makes it the one place to stop the timer and
// unregister, whichever way the dialog closes.
void TypariumDialog::done(int result)
{
    m_refresh->stop();
    if (m_registered) {
        NotifiyHandlerFactory::getNotifyHandler(false)->unregisterNotifier(this);
        m_registered = false;
    }
    QDialog::done(result);
}

// Gives null for no item or an index outside the list, so callers test the result instead of the
// item. The index holds only as long as the list's order does, so a changed list needs its rows
// rebuilt.
TPXFontInfoPtr TypariumDialog::fontOf(const QTreeWidgetItem *item) const
{
    const int index = item ? item->data(0, kFontRole).toInt() : -1;
    return index >= 0 && index < int(m_fontList.size()) ? m_fontList[std::size_t(index)] : nullptr;
}

// Later cases override earlier ones: replaced beats several matches, which beats the library
// state. A font with count 3 that is also replaced reads "Replaced" in 0x00FF00. Only a count of
// exactly 1 in the library gets 0x339966; with count 0 the same text appears in 0xCC3333.
QString TypariumDialog::stateText(const TPXFontInfo &font, QColor &colour) const
{
    QString state = text(font.isInLibrary ? 1 : 2);
    colour = QColor(font.font.count == 1 && font.isInLibrary ? 0x339966 : 0xCC3333);
    if (font.font.count > 1) {
        state = text(16);
        colour = QColor(0xE58F1C);
    }
    if (font.isReplaced) {
        state = text(15);
        colour = QColor(0x00FF00);
    }
    return state;
}

// Breaks between characters, not words, and closes a line with the character that reaches the
// width, so a line may slightly exceed it. At 10 pixels a character and width 30, "abcdefg"
// becomes "abc", "def", "g", and `height` is three times the font's line height. Empty text still
// gives one empty line.
std::vector<std::string> TypariumDialog::breakStringAtWidth(const QFontMetrics &metrics, const std::string &text,
                                                            int width, int &height)
{
    height = 0;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // Never inside a UTF-8 sequence.
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        const std::string piece = text.substr(start, i - start);
        if (i == text.size() || metrics.horizontalAdvance(QString::fromStdString(piece)) >= width) {
            if (!piece.empty() || lines.empty()) {
                lines.push_back(piece);
                height += metrics.height();
            }
            start = i;
        }
    }
    return lines;
}

void TypariumDialog::synchronizeDialog()
{
    // Remembered by font and not by row number, because rows move up when a font above them
    // becomes active.
    std::map<const TPXFontInfo *, bool> expanded;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (const TPXFontInfoPtr font = fontOf(m_list->topLevelItem(i)))
            expanded[font.get()] = m_list->topLevelItem(i)->isExpanded();
    // Deletes all items. No item pointer taken before a call of this method may be used after it.
    m_list->clear();

    // Leaves 20 pixels of the viewport free: 660 gives 640. A viewport of 40 pixels or less falls
    // back to 480.
    const int width = m_list->viewport()->width() > 40 ? m_list->viewport()->width() - 20 : 480;
    const QFontMetrics metrics(m_list->font());
    int missing = 0;
    for (std::size_t index = 0; index < m_fontList.size(); ++index) {
        const TPXFontInfo &font = *m_fontList[index];
        if (font.font.isActive)
            continue;
        // Replaced fonts are counted as well, so replacing every font does not close the dialog by
        // itself; the user still confirms with OK.
        ++missing;
        auto *row = new QTreeWidgetItem(m_list);
        row->setData(0, kKindRole, FontRow);
        row->setData(0, kContainerRole, qs(font.font.containerID));
        // The position in the list, not the row number: if font 0 is active, the first row holds
        // 1.
        row->setData(0, kFontRole, int(index));
        const std::string name = font.documentFontName.empty() ? font.font.psName : font.documentFontName;
        row->setText(0, qs(name));
        row->setText(1, qs(font.font.styleName));
        row->setText(2, qs(font.getTechnology()));
        QColor colour;
        row->setText(3, stateText(font, colour));
        row->setForeground(3, colour);
        row->setData(0, Qt::AccessibleTextRole, qs(name + " " + font.font.styleName) + QLatin1String(", ")
                                                    + row->text(3));
        // A replaced font needs no match any more, so its choices disappear.
        if (!font.font.fontInfos.empty() && !font.isReplaced) {
            for (const TpxProtocol::Font::Info &info : font.font.fontInfos) {
                auto *choice = new QTreeWidgetItem(row);
                choice->setData(0, kKindRole, ChoiceRow);
                choice->setData(0, kContainerRole, qs(info.containerID));
                choice->setData(0, kFontRole, int(index));
                choice->setFirstColumnSpanned(true);
                int height = 0;
                const std::vector<std::string> lines = breakStringAtWidth(metrics, info.description, width, height);
                QStringList text;
                for (const std::string &line : lines)
                    text << qs(line);
                choice->setText(0, text.join(QLatin1Char('\n')));
                choice->setData(0, Qt::AccessibleTextRole, qs(info.description));
                // The height follows the wrapped lines: three lines give 48 pixels.
                choice->setSizeHint(0, QSize(width, kLineHeight * int(lines.size())));
            }
            // A font that had a row before keeps that row's state. A new one opens unless it has
            // exactly one choice, where there is nothing to choose between.
            const auto known = expanded.find(&font);
            if (known != expanded.end())
                row->setExpanded(known->second);
            else
                row->setExpanded(font.font.fontInfos.size() != 1);
        }
    }
    // Clearing the tree also lost the selection, so the buttons must be set again.
    updateFontList();
    // Also true for an empty list, which ends the dialog at the first synchronisation.
    if (missing == 0)
        accept();
}

// Enables the buttons first and then only takes away, so the order of the later checks does not
// matter.
void TypariumDialog::updateFontList()
{
    QPushButton *info = button("info");
    QPushButton *buy = button("buy");
    QPushButton *activate = button("activate");
    QPushButton *replace = button("replace");
    info->setText(text(5));
    buy->setText(text(6));
    replace->setText(text(7));
    button("ok")->setText(text(9));
    button("cancel")->setText(text(10));
    m_list->setHeaderLabels({text(11), text(12), text(13), text(14)});
    info->setEnabled(true);
    replace->setEnabled(true);
    activate->setEnabled(true);
    buy->setEnabled(isStoreEnabled());

    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        info->setEnabled(false);
        replace->setEnabled(false);
        buy->setEnabled(false);
        // With nothing selected the button reads "Activate All", matching the branch of activate()
        // that walks the whole list.
        activate->setText(text(8));
        return;
    }
    activate->setText(text(17));
    // buy() sends a single font, so two or more rows rule it out.
    if (selected.size() >= 2)
        buy->setEnabled(false);
    bool anyInLibrary = false;
    for (const QTreeWidgetItem *item : selected) {
        // One choice row in the selection is enough to block replacing, which applies to whole
        // fonts.
        if (item->data(0, kKindRole).toInt() == ChoiceRow)
            replace->setEnabled(false);
        if (const TPXFontInfoPtr font = fontOf(item); font && font->isInLibrary)
            anyInLibrary = true;
    }
    // One library font is enough: with two rows selected and one of them in the library, both
    // buttons stay usable.
    if (!anyInLibrary) {
        info->setEnabled(false);
        activate->setEnabled(false);
    }
}

// Shared path of info(), buy() and activate(). False means the version check failed and the dialog
// is already rejected; otherwise the rows are rebuilt even when sending threw, and that rebuild
// may accept the dialog.
bool TypariumDialog::sendToApplication(TPXFontBasedEvent &event)
{
    TPXController::LaunchTyparium();
    if (m_versionCheck && m_versionCheck() != 0) {
        // The user confirmed nothing: the caller must not apply replacements.
        reject();
        return false;
    }
    try {
        event.build();
        event.send();
    } catch (const std::exception &e) {
        // A reply that cannot be read leaves the fonts as they were.
        if (m_host)
            m_host->report(std::string("error: ") + e.what());
    }
    synchronizeDialog();
    return true;
}

void TypariumDialog::info()
{
    TPXFontInfoEvent event;
    for (QTreeWidgetItem *item : m_list->selectedItems()) {
        const TPXFontInfoPtr font = fontOf(item);
        if (!font)
            continue;
        // "-1" stands for the font row itself; a choice row passes the container ID stored with
        // it.
        font->selectedContainerID = item->data(0, kKindRole).toInt() == FontRow
                                        ? std::string("-1")
                                        : item->data(0, kContainerRole).toString().toStdString();
        event.fontList.push_back(font);
    }
    sendToApplication(event);
}

// Works on the current item, not the selection. The two agree in normal use, since the button is
// off unless exactly one row is selected.
void TypariumDialog::buy()
{
    TPXFontBuyEvent event;
    if (const TPXFontInfoPtr font = fontOf(m_list->currentItem()))
        event.fontList.push_back(font);
    sendToApplication(event);
}

void TypariumDialog::activate()
{
    TPXFontActivateEvent event;
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        for (QTreeWidgetItem *item : selected) {
            const TPXFontInfoPtr font = fontOf(item);
            if (!font)
                continue;
            // Unlike info(), a font row passes its own container ID here and not "-1".
            font->selectedContainerID = item->data(0, kContainerRole).toString().toStdString();
            // Active or replaced fonts are left out of the request, as in the branch for all
            // fonts.
            if (!font->font.isActive && !font->isReplaced)
                event.fontList.push_back(font);
        }
    } else {
        for (const TPXFontInfoPtr &font : m_fontList) {
            if (font->font.isActive || font->isReplaced)
                continue;
            font->selectedContainerID = "-1";
            event.fontList.push_back(font);
        }
    }
    sendToApplication(event);
}

void TypariumDialog::replace()
{
    // The rows are rebuilt afterwards: work on their fonts, not on the items.
    std::vector<TPXFontInfoPtr> fonts;
    // Taken before the replace dialog opens, because the refresh timer keeps running in its loop
    // and a notice arriving there already rebuilds the rows.
    for (QTreeWidgetItem *item : m_list->selectedItems())
        if (const TPXFontInfoPtr font = fontOf(item))
            fonts.push_back(font);
    m_replaceDialog->exec();
    std::string name;
    // 0 means a font was chosen; after a cancel only the rebuild below runs.
    if (m_replaceDialog->getSelectedFont(name) == 0) {
        for (const TPXFontInfoPtr &font : fonts) {
            auto replacement = std::make_shared<TPXFontInfo>();
            replacement->font.psName = name;
            // Keyed by the missing font's PostScript name, so choosing again for the same font
            // overwrites the earlier choice. With A and B selected and Z picked, the map gets A to
            // Z and B to Z as separate records.
            m_replacements[font->font.psName] = replacement;
            font->isReplaced = true;
        }
    }
    synchronizeDialog();
}

// Asks for information on one double-clicked row as info() does for the selection, but without the
// version check and without rebuilding the rows.
void TypariumDialog::showRow(QTreeWidgetItem *item)
{
    const TPXFontInfoPtr font = fontOf(item);
    if (!font)
        return;
    TPXController::LaunchTyparium();
    font->selectedContainerID = item->data(0, kKindRole).toInt() == FontRow
                                    ? std::string("-1")
                                    : item->data(0, kContainerRole).toString().toStdString();
    TPXFontInfoEvent event;
    event.fontList.push_back(font);
    // An exception must not leave a slot, as Qt does not support throwing through its signal
    // delivery.
    try {
        event.build();
        event.send();
    } catch (const std::exception &e) {
        if (m_host)
            m_host->report(std::string("error: ") + e.what());
    }
}

// The notice's text is ignored: any notice makes the dialog ask again about all its fonts, with
// `activate` off. If nothing is missing afterwards, the rebuild closes the dialog without user
// input.
void TypariumDialog::OnTPXNotify(const std::string &)
{
    TPXFontList copy = m_fontList;
    TPXFontRequestEvent event;
    event.activate = false;
    event.fontList = copy;
    try {
        event.build();
        event.send();
    } catch (const std::exception &e) {
        if (m_host)
            m_host->report(std::string("error: ") + e.what());
    }
    // The list is set before the rebuild, since the new rows store indexes into it. Both steps
    // also run after a failed request.
    m_fontList = copy;
    synchronizeDialog();
}

} // namespace TPX::Illustrator
