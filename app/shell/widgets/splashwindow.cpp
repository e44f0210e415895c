/*
 * Builds the start-up window once in the constructor, at a fixed size and without a frame;
 * afterwards only the status line changes. The label itself holds the status text, so setting and
 * reading it go through the same widget. Centring relies on the size fixed at construction and so
 * works before the window is shown.
 */
#include "shell/widgets/splashwindow.h"

#include "additions/localization.h"
#include "additions/systeminfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 96;
}

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashWindow"));
    setWindowTitle(QStringLiteral("Typarium"));
    setAccessibleName(localizedString("Typarium is starting"));
    setAutoFillBackground(true);
    setFixedSize(440, 200);

    auto *icon = new QLabel(this);
    // Read once here, so the application's window icon must be set before this window is made.
    icon->setPixmap(QApplication::windowIcon().pixmap(kIconSize, kIconSize));
    icon->setFixedSize(kIconSize, kIconSize);

    auto *name = new QLabel(QStringLiteral("Typarium"), this);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 2);
    nameFont.setBold(true);
    name->setFont(nameFont);

    m_info = new QLabel(localizedString("Loading Resources..."), this);
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setAccessibleName(localizedString("Status"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    // An empty range makes the bar show a busy state, with no values to report.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(localizedString("Loading"));

    m_version = new QLabel(localizedString("Version %1").arg(appShortVersion()), this);
    m_version->setObjectName(QStringLiteral("versionAndBuildInfo"));
    m_version->setForegroundRole(QPalette::PlaceholderText);

    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(name);
    texts->addSpacing(8);
    texts->addWidget(m_info);
    texts->addWidget(m_progress);
    texts->addStretch();
    texts->addWidget(m_version, 0, Qt::AlignRight);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
}

void SplashWindow::setStatus(const QString &status)
{
    m_info->setText(status);
}

QString SplashWindow::status() const
{
    return m_info->text();
}

void SplashWindow::centerOnScreen()
{
    // Without a screen the window keeps its position.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The available area leaves out panels and docks. With an area of 1920 by 1040 at the origin,
    // the centres (959, 519) and (219, 99) put the window at (740, 420).
    move(area.center() - rect().center());
}
