/*
 * Opens, reuses and places the information windows, which it owns through m_windows. A request
 * goes to the front window, to one already showing the font, or to a new window, taken from a
 * prepared spare when possible and otherwise made by the factory. Closing a window drops it from
 * the list and queues the next spare, built in small steps from the event loop. The last used
 * frame is kept in memory and in the preferences, and new windows are offset from it while others
 * are open.
 */
#include "inspect/infowindowmanager.h"

#include "additions/htmlcharacters.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {
InfoWindowManager *s_shared = nullptr;
}

InfoWindowManager *InfoWindowManager::shared() { return s_shared; }

void InfoWindowManager::makeShared() { s_shared = this; }

// Brings older preferences forward. The tab is converted only while the newer key has no user
// value: 0 and 1 stay, 3 becomes 1 and -1 becomes 0. m_steps is the context object of the spare's
// timers, so destroying it drops the steps still pending.
InfoWindowManager::InfoWindowManager(UserDefaults &defaults, WindowFactory factory)
    : m_defaults(defaults), m_factory(std::move(factory)), m_steps(std::make_unique<QObject>())
{
    if (!m_defaults.hasUserValueForKey(QStringLiteral("infoDrawerSelectedTabV4"))) {
        const qint64 page = m_defaults.integerForKey(QStringLiteral("infoDrawerSelectedTab"));
        m_defaults.setInteger(page >= 2 ? 1 : std::max<qint64>(page, 0),
                              QStringLiteral("infoDrawerSelectedTabV4"));
    }
    m_frame = rectFromString(m_defaults.stringForKey(frameKey()));
    const QVariant oldOptions = m_defaults.objectForKey(QStringLiteral("infoWindowUnicodeOptions"));
    if (oldOptions.isValid()) {
        // The converted ranges are stored before the old key is removed; the removal keeps a later
        // start from converting again over newer choices.
        saveHiddenUnicodeRanges(oldOptions.toList());
        m_defaults.removeObjectForKey(QStringLiteral("infoWindowUnicodeOptions"));
    }
}

InfoWindowManager::~InfoWindowManager()
{
    // Another manager may have become the shared one since, and its pointer must stay.
    if (s_shared == this)
        s_shared = nullptr;
}

void InfoWindowManager::getInfosForFonts(const FontList &fonts, const QString &, bool inNewWindow,
                                         int startIndex)
{
    if (fonts.isEmpty())
        return;
    const QString tab = m_defaults.stringForKey(selectedTabKey());
    if (!inNewWindow && !m_windows.empty()) {
        m_windows.front()->showFonts(fonts, tab, startIndex);
        return;
    }
    // Only a request for a single font looks for a window already showing it; several fonts asked
    // for in a new window always go on to a window of their own.
    if (fonts.size() == 1) {
        for (const auto &window : m_windows) {
            if (window->currentFont() == fonts.front()) {
                window->raiseWindow();
                return;
            }
        }
    }
    const QRect frame = nextFrame();
    std::unique_ptr<InfoWindowHandle> window = takeSpare(frame);
    if (!window && m_factory)
        window = m_factory(frame, *this);
    if (!window)
        return;
    // The plain pointer is taken before the move empties `window`. The list owns the window before
    // it shows anything, so windows() and infoWindowDidClose() can already find it.
    InfoWindowHandle *shown = window.get();
    m_windows.push_back(std::move(window));
    shown->showFonts(fonts, tab, startIndex);
    saveWindow(shown);
}

QRect InfoWindowManager::nextFrame() const
{
    // A null frame passes through unshifted, because translating it would turn "no position known"
    // into a real-looking one.
    QRect frame = m_frame;
    if (!frame.isNull() && !m_windows.empty())
        frame.translate(kCascadeOffset, kCascadeOffset);
    return frame;
}

void InfoWindowManager::prepareSpareWindow()
{
    if (m_spare || m_spareQueued || !m_factory)
        return;
    // Set until the timer fires, so that repeated calls queue one spare only. The conditions are
    // tested again inside, as a spare or a frame may have changed by then.
    m_spareQueued = true;
    QTimer::singleShot(0, m_steps.get(), [this] {
        m_spareQueued = false;
        // Without a frame the factory places a window by the main window as it is then.
        const QRect frame = nextFrame();
        if (m_spare || frame.isNull())
            return;
        m_spare = m_factory(frame, *this);
        m_spareFrame = frame;
        continueSpare();
    });
}

void InfoWindowManager::continueSpare()
{
    InfoWindowHandle *spare = m_spare.get();
    if (!spare)
        return;
    // One step per turn of the event loop, for as long as prepareStep() returns true. The captured
    // pointer is compared with m_spare before use, so the chain ends without touching a spare that
    // was taken meanwhile.
    QTimer::singleShot(0, m_steps.get(), [this, spare] {
        if (m_spare.get() == spare && spare->prepareStep())
            continueSpare();
    });
}

std::unique_ptr<InfoWindowHandle> InfoWindowManager::takeSpare(const QRect &frame)
{
    if (!m_spare || frame.isNull())
        return nullptr;
    std::unique_ptr<InfoWindowHandle> spare = std::move(m_spare);
    // The spare has already left m_spare here, so one that is no longer current is destroyed on
    // return and the caller falls back to the factory.
    if (!spare->isCurrent())
        return nullptr;
    if (frame != m_spareFrame)
        spare->placeAt(frame);
    return spare;
}

void InfoWindowManager::setLastUsedFrame(const QRect &frame)
{
    m_frame = frame;
    m_defaults.setString(stringFromRect(frame), frameKey());
}

void InfoWindowManager::saveWindow(InfoWindowHandle *window)
{
    if (window)
        setLastUsedFrame(window->windowFrame());
}

void InfoWindowManager::infoWindowDidClose(InfoWindowHandle *window)
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [window](const auto &held) { return held.get() == window; });
    if (found == m_windows.end())
        return;
    // Erasing destroys the handle, so `window` must not be used after this.
    m_windows.erase(found);
    // The next window, made while the user is not waiting for one.
    prepareSpareWindow();
}

QList<InfoWindowHandle *> InfoWindowManager::windows() const
{
    QList<InfoWindowHandle *> list;
    for (const auto &window : m_windows)
        list.append(window.get());
    return list;
}

void InfoWindowManager::saveHiddenUnicodeRanges(const QVariantList &collections)
{
    QVariantList hidden;
    for (const QVariant &entry : collections) {
        const QVariantMap collection = entry.toMap();
        const QString range = collection.value(QStringLiteral("range")).toString();
        // Only hidden ranges are stored. An entry without "visible" counts as hidden, since a
        // missing value reads as false; one without a range is skipped.
        if (!range.isEmpty() && !collection.value(QStringLiteral("visible")).toBool())
            hidden.append(range);
    }
    m_defaults.setObject(hidden, hiddenRangesKey());
    m_defaults.synchronize();
}

void InfoWindowManager::didDownloadServerFont(const FontContainerPtr &container)
{
    // The list changes only on the main thread, so the walk happens there.
    QCoreApplication *app = QCoreApplication::instance();
    // Another thread waits until the main thread has told the windows. The thread test is needed
    // because a blocking queued call to one's own thread would deadlock.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [this, container] { didDownloadServerFont(container); },
                                  Qt::BlockingQueuedConnection);
        return;
    }
    for (InfoWindowHandle *window : windows())
        window->didDownloadServerFont(container);
}

QString InfoWindowManager::htmlForCharacter(char32_t character, const EntityLookup &entity)
{
    return HtmlCharacters::htmlForCharacter(character, entity);
}

QString InfoWindowManager::htmlTagForCharacter(char32_t character, const EntityLookup &entity)
{
    return HtmlCharacters::htmlTagForCharacter(character, entity);
}

QString InfoWindowManager::htmlEntityName(char32_t character)
{
    return HtmlCharacters::htmlEntityName(character);
}

QRect InfoWindowManager::frameBeside(const QRect &anchor, const QSize &size, const QRect &screen)
{
    constexpr int gap = 8;
    const QSize fitted = screen.isValid() ? size.boundedTo(screen.size()) : size;
    // QRect::right() is the last column inside, hence the extra 1. An anchor at 600, 300 wide,
    // ends at 899 and the frame starts at 908. If 200 columns don't fit there on a screen ending
    // at 999, the frame ends at 591 instead, again 8 clear of the anchor. If neither side fits, it
    // goes to the screen's right edge and may cover the anchor.
    QRect frame(QPoint(anchor.right() + 1 + gap, anchor.top()), fitted);
    if (screen.isValid()) {
        if (frame.right() > screen.right())
            frame.moveRight(anchor.left() - 1 - gap);
        if (frame.left() < screen.left())
            frame.moveRight(screen.right());
        // std::clamp needs its upper bound no lower than the lower one, which std::max ensures.
        // With a screen from 0 to 799 and a height of 300, the top can be at most 500.
        frame.moveTop(std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1)));
        frame.moveLeft(std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() - frame.width() + 1)));
    }
    return frame;
}

QRect InfoWindowManager::rectFromString(const QString &text)
{
    static const QRegularExpression kNumbers(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    QList<double> values;
    for (auto it = kNumbers.globalMatch(text); it.hasNext();)
        values.append(it.next().captured().toDouble());
    // Only the numbers count, not the brackets: "{{10, 20}, {300, 400}}" gives x 10, y 20, width
    // 300, height 400. An empty text, another count or a size not above zero gives the null frame
    // that nextFrame() passes on.
    if (values.size() != 4 || values[2] <= 0 || values[3] <= 0)
        return {};
    return QRect(qRound(values[0]), qRound(values[1]), qRound(values[2]), qRound(values[3]));
}

QString InfoWindowManager::stringFromRect(const QRect &rect)
{
    // The zero size makes rectFromString() read this back as a null frame.
    if (rect.isNull())
        return QStringLiteral("{{0, 0}, {0, 0}}");
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}
