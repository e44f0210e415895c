#pragma once

#include "additions/htmlcharacters.h"
#include "library/librarytypes.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class UserDefaults;

// What the manager needs of one information window.
class InfoWindowHandle
{
public:
    virtual ~InfoWindowHandle() = default;
    // Shows the fonts on the tab, starting at the index, and raises the window.
    virtual void showFonts(const FontList &fonts, const QString &tab, int startIndex) = 0;
    virtual void raiseWindow() = 0;
    virtual FontPtr currentFont() const = 0;
    // The window's frame in screen coordinates (y down).
    virtual QRect windowFrame() const = 0;
    // The container's files were downloaded; refresh when the shown font belongs to it.
    virtual void didDownloadServerFont(const FontContainerPtr &container) = 0;

    // A window made ahead of being asked for, not shown yet:
    // One more step of making it ready to show; false once none is left.
    virtual bool prepareStep() { return false; }
    // Still what a window made now would be: what it read of the settings as it was made
    // has not changed since.
    virtual bool isCurrent() const { return true; }
    // Puts the window at the frame, as the factory does.
    virtual void placeAt(const QRect &frame) { (void)frame; }
};

// The single owner of the information windows: decides whether a window is reused or a new
// one opened, and cascades new windows from the last frame a window reported.
class InfoWindowManager
{
public:
    // Makes a window at the frame (a null rectangle: the window's own placement).
    using WindowFactory =
        std::function<std::unique_ptr<InfoWindowHandle>(const QRect &frame, InfoWindowManager &)>;

    static constexpr int kCascadeOffset = 20;
    static QString selectedTabKey() { return QStringLiteral("infoWindowSelectedTab"); }
    static QString frameKey() { return QStringLiteral("infoWindowFrame"); }
    static QString hiddenRangesKey() { return QStringLiteral("infoWindowHiddenUnicodeRanges"); }

    InfoWindowManager(UserDefaults &defaults, WindowFactory factory);
    ~InfoWindowManager();
    // The application's manager, for windows that open information windows of their own;
    // null until one is made shared (and again after it is gone).
    static InfoWindowManager *shared();
    void makeShared();

    // The tab argument is not consulted: every window shows the tab the user chose last.
    void getInfosForFonts(const FontList &fonts, const QString &tab, bool inNewWindow,
                          int startIndex);
    void setLastUsedFrame(const QRect &frame);
    QRect lastUsedFrame() const { return m_frame; }
    // The window reports its frame.
    void saveWindow(InfoWindowHandle *window);
    // Drops the closed window (its controller goes with it).
    void infoWindowDidClose(InfoWindowHandle *window);
    bool isSomeWindowVisible() const { return !m_windows.empty(); }
    // The shown windows, not the spare.
    QList<InfoWindowHandle *> windows() const;
    // Makes the next new window ahead, in steps between events, at the frame it will take:
    // the next opening that needs a new window shows it instead of building one. One at most;
    // a window closing makes the next.
    void prepareSpareWindow();

    // Stores the "range" text of every collection switched off, in collection order.
    void saveHiddenUnicodeRanges(const QVariantList &collections);
    // Passed on to every open window (any thread: the walk runs on the main thread).
    void didDownloadServerFont(const FontContainerPtr &container);

    // HTML text of a character: letters and digits as themselves, else the named entity,
    // else the decimal reference. Without a lookup the HTML5 named references are used.
    using EntityLookup = HtmlCharacters::EntityLookup;
    static QString htmlForCharacter(char32_t character, const EntityLookup &entity = {});
    // The HTML field of the characters tab: a letter gets the numeric reference too.
    static QString htmlTagForCharacter(char32_t character, const EntityLookup &entity = {});
    // The HTML5 named character reference of a code point (without "&" and ";"), or empty.
    static QString htmlEntityName(char32_t character);

    // Where a new window of `size` goes when none was placed before: beside `anchor` (the
    // main window), right of it when it fits on `screen`, else left of it, else over its
    // right edge; always inside `screen`.
    static QRect frameBeside(const QRect &anchor, const QSize &size, const QRect &screen);

private:
    // Where a new window goes now: the last frame, cascaded below an open window.
    QRect nextFrame() const;
    // The spare, placed at the frame, when it can be shown there as a new window.
    std::unique_ptr<InfoWindowHandle> takeSpare(const QRect &frame);
    void continueSpare();
    static QRect rectFromString(const QString &text);
    static QString stringFromRect(const QRect &rect);

    UserDefaults &m_defaults;
    WindowFactory m_factory;
    QRect m_frame;
    std::vector<std::unique_ptr<InfoWindowHandle>> m_windows;
    std::unique_ptr<InfoWindowHandle> m_spare;
    QRect m_spareFrame;
    bool m_spareQueued = false;
    // The steps' timers go with it.
    std::unique_ptr<QObject> m_steps;
};
