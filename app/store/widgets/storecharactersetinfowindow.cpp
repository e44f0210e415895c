/*
 * Shows one code's picture, label and explanation in a dialog that is built once and refilled. The
 * constructor lays out empty labels; each showInfoFor call writes all of them, draws the picture
 * into a pixmap and brings the window forward.
 */
#include "store/widgets/storecharactersetinfowindow.h"

#include "store/storecharactersets.h"
#include "store/widgets/storecharactersetsdelegate.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

StoreCharacterSetInfoWindow::StoreCharacterSetInfoWindow(QWidget *parent)
    : QDialog(parent), m_picture(new QLabel(this)), m_title(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("storeCharacterSetInfo"));
    m_picture->setFixedSize(28, 28);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *head = new QHBoxLayout;
    head->addWidget(m_picture);
    head->addWidget(m_title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void StoreCharacterSetInfoWindow::showInfoFor(const QString &code)
{
    m_code = code;
    const QString label = StoreCharacterSets::shortText(code);
    setWindowTitle(label);
    m_title->setText(label);
    const QString text = StoreCharacterSets::longText(code);
    m_text->setText(text.isEmpty() ? tr("No further explanation is available for this character set or feature.")
                                   : text);
    setAccessibleName(label);
    // Drawn at the screen's pixel ratio, so the picture stays sharp.
    const qreal ratio = devicePixelRatioF();
    // The pixmap holds 28 by 28 logical units: at a ratio of 1.5 that is 42 by 42 real pixels. The
    // fill is needed because a new pixmap's content is undefined.
    QPixmap picture(QSize(28, 28) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the label takes the pixmap. The scale of 2 comes on
        // top of the pixel ratio, so at 1.5 one unit of paintPicture covers 3 pixels.
        QPainter painter(&picture);
        painter.scale(2, 2);
        StoreCharacterSetsDelegate::paintPicture(&painter, QRect(0, 0, StoreCharacterSets::kPictureSize,
                                                                 StoreCharacterSets::kPictureSize), code, false);
    }
    m_picture->setPixmap(picture);
    m_picture->setAccessibleName(label);
    show();
    raise();
    activateWindow();
}
