#include "additions/widgets/controladditions.h"

#include "additions/configuration.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

bool selectItemWithTagOrFirst(QComboBox *popup, int tag)
{
    if (!popup || popup->count() == 0)
        return false;
    const int index = popup->findData(tag, TagRole);
    popup->setCurrentIndex(index >= 0 ? index : 0);
    return true;
}

QPushButton *okButton(QFileDialog *panel)
{
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    const auto boxes = panel->findChildren<QDialogButtonBox *>();
    for (QDialogButtonBox *box : boxes) {
        for (const auto role : {QDialogButtonBox::Open, QDialogButtonBox::Save, QDialogButtonBox::Ok}) {
            if (QPushButton *button = box->button(QDialogButtonBox::StandardButton(role)))
                return button;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                return qobject_cast<QPushButton *>(button);
        }
    }
    return nullptr;
}

QString currentDirectory(const QFileDialog *panel)
{
    return panel->directory().absolutePath();
}

void setCurrentDirectory(QFileDialog *panel, const QString &path)
{
    panel->setDirectory(path);
}

int runModalWithSuggestedFilename(QFileDialog *panel, const QString &name)
{
    panel->selectFile(name);
    return panel->exec();
}

QStringList paths(const QFileDialog *panel)
{
    QStringList result;
    for (const QUrl &url : panel->selectedUrls()) {
        if (url.isLocalFile())
            result << url.toLocalFile();
    }
    return result;
}

void setSegmentTag(QAbstractButton *segment, int tag)
{
    segment->setProperty("tag", tag);
}

int indexOfSegementWithTag(const QButtonGroup *control, int tag)
{
    const QList<QAbstractButton *> segments = control->buttons();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments[i]->property("tag").toInt() == tag)
            return int(i);
    }
    return -1;
}

void enableAllSegments(QButtonGroup *control)
{
    for (QAbstractButton *segment : control->buttons())
        segment->setEnabled(true);
}

void disableAllSegments(QButtonGroup *control)
{
    for (QAbstractButton *segment : control->buttons())
        segment->setEnabled(false);
}

void setSortIndicatorDescending(QTableView *table, bool descending, int column)
{
    QHeaderView *header = table->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void removeAllSubviews(QWidget *view)
{
    view->setUpdatesEnabled(false);
    for (;;) {
        QWidget *child = view->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (!child)
            break;
        delete child;
    }
    view->setUpdatesEnabled(true);
}

void detectURLs(QTextDocument *document)
{
    const QString prefix = Configuration::stringForKey(QStringLiteral("VendorSitePrefix"));
    const QString text = document->toPlainText();
    const QString http = QStringLiteral("http://");
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    qsizetype i = 0;
    while (!prefix.isEmpty() && i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace())
            ++i;
        QString word = text.mid(start, i - start);
        if (word.endsWith(QLatin1Char('.')))
            word.chop(1);
        if (word.isEmpty())
            continue;
        QString target;
        if (word.contains(http + prefix))
            target = word;
        else if (word.startsWith(prefix))
            target = http + word;
        if (target.isEmpty())
            continue;
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + word.size()), QTextCursor::KeepAnchor);
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(target);
        link.setFontUnderline(true);
        link.setForeground(QColor(Qt::blue));
        cursor.mergeCharFormat(link);
    }
    cursor.select(QTextCursor::Document);
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(paragraph);
    QTextCharFormat font;
    font.setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont),
                 QTextCharFormat::FontPropertiesSpecifiedOnly);
    cursor.mergeCharFormat(font);
    cursor.endEditBlock();
}
