#pragma once

#include "library/fontcommandtarget.h"
#include "library/librarytypes.h"

#include <QColor>
#include <QObject>
#include <QTimer>

#include <functional>

class UserDefaults;

// The slideshow's order of faces and its timer: while running, each change of face
// schedules one single-shot wait for the next; nothing repeats by itself.
class Slideshow : public QObject
{
    Q_OBJECT
public:
    static QString intervalKey() { return QStringLiteral("slideshowInterval"); }
    static QString loopKey() { return QStringLiteral("slideshowLoopEnabled"); }
    static constexpr double kMinimumInterval = 0.5;
    static constexpr double kMaximumInterval = 3600;

    explicit Slideshow(UserDefaults &defaults, QObject *parent = nullptr);

    // False (nothing changes) for an empty list. Keeps the running state.
    bool start(const FontList &fonts);
    const FontList &fonts() const { return m_fonts; }
    int position() const { return m_position; }
    FontPtr currentFont() const { return m_fonts.value(m_position); }
    bool isRunning() const { return m_running; }
    bool canNavigate() const { return m_fonts.size() >= 2; }
    bool timerIsPending() const { return m_timer.isActive(); }
    // The wait in milliseconds from the stored interval, kept within bounds.
    int intervalMs() const;

    void nextFont();
    void previousFont();
    void pauseOrContinue();
    // After a change of the interval: a running slideshow starts its wait again.
    void refreshTimer();
    // The windows closed: no further change until resumed.
    void stopTimer() { m_timer.stop(); }

signals:
    // A face is to be shown (also the same one again after a loop of one).
    void fontChanged(const FontPtr &font);
    void runningChanged(bool running);

private:
    void setupFont();

    UserDefaults &m_defaults;
    FontList m_fonts;
    int m_position = 0;
    bool m_running = false;
    QTimer m_timer;
};

// The face on show as the selection of the application's font commands while the slideshow
// is in front.
class SlideshowFontCommands : public QObject, public FontCommandTarget
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<bool()> hasKeyWindow;
        std::function<FontPtr()> currentFont;
        // Downloads a server face that is not here yet and activates it.
        std::function<void(const FontList &fonts)> activateNotDownloaded;
        std::function<void(const FontList &fonts)> showInfo;
        std::function<void(const FontContainerList &containers)> addToTemporarySet;
        std::function<void(const QStringList &paths)> reveal;
    };
    explicit SlideshowFontCommands(Services services, QObject *parent = nullptr);

    bool hasKeyWindow() const override;
    bool someFontsAreSelected() const override;
    bool someNonServerFontsAreSelected() const override;
    bool canActivateFonts() const override;
    bool canDeactivateFonts() const override;
    bool canRevealFilesInFinder() const override;
    void activateSelectedFonts() override;
    void deactivateSelectedFonts() override;
    void revealInFinder() override;
    void showInfoWindow() override;
    void addToTemporarySet() override;

private:
    FontPtr font() const;
    Services m_services;
};

// Transparent mode of the slideshow window: chosen by the user, and left while the mouse is
// over the window so that its frame and controls can be reached.
class SlideshowTransparency
{
public:
    // Each answers whether the window's mode changed.
    bool setRequested(bool requested) { m_requested = requested; return update(); }
    bool mouseEntered() { m_mouseInside = true; return update(); }
    bool mouseLeft() { m_mouseInside = false; return update(); }
    bool isRequested() const { return m_requested; }
    bool isFrameless() const { return m_frameless; }

private:
    bool update()
    {
        const bool frameless = m_requested && !m_mouseInside;
        const bool changed = frameless != m_frameless;
        m_frameless = frameless;
        return changed;
    }
    bool m_requested = false;
    bool m_mouseInside = false;
    bool m_frameless = false;
};

// The display options of the slideshow, read from their preferences and written back within
// their bounds.
namespace SlideshowOptions {
// The custom text ("slideshowText"), or the text that says how to use the slideshow.
QString customText(UserDefaults &defaults);
int opacity(UserDefaults &defaults);        // 0..100
int fontSize(UserDefaults &defaults);       // 1..1000
// Fixed pitch in points (>= 0) when the point kind is chosen, else a factor.
struct Leading { bool fixed; double value; };
Leading leading(UserDefaults &defaults);
// The background: white, or white with the opacity when that is switched on.
QColor backgroundColor(UserDefaults &defaults);
// Thousandths of the size; 0 unless tracking is switched on.
int tracking(UserDefaults &defaults);
} // namespace SlideshowOptions
