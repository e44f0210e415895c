#pragma once

#include "webpreview/webpreviewundo.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>


// The bridge between the web preview and its page engine. The engine reaches the four
// invokable methods as "previewController" through the web channel, in the engine's own
// world only; everything else here is the application's side: calls into the engine and
// the page's undo history.
class WebPreviewSiteController : public QObject
{
    Q_OBJECT
public:
    // The script world of the engine and the bridge, apart from the page's own scripts.
    static constexpr quint32 kEngineWorld = 7;

    explicit WebPreviewSiteController(QObject *parent = nullptr);

    // Called by the engine.
    Q_INVOKABLE void selectionDidChange();
    Q_INVOKABLE double contentHeight() const;
    Q_INVOKABLE double contentWidth() const;
    Q_INVOKABLE void didPrepareBackbone();

    void setPage(QWebEnginePage *page) { m_page = page; }
    // What the window does when the engine reports a new selection (after the first state
    // of the page was saved).
    void setSelectionHandler(std::function<void()> handler) { m_selectionHandler = std::move(handler); }
    void setUndoStateHandler(std::function<void()> handler) { m_undoStateHandler = std::move(handler); }

    // Runs the engine function with the arguments (passed as JSON); the answer, when a
    // callback is given, comes back on the GUI thread.
    void call(const QString &function, const QVariantList &arguments = {},
              std::function<void(const QVariant &)> done = {});

    void setFont(const QString &family, int fontId) { callAndSave(QStringLiteral("TPX_FUNCTION_setFont"), {family, fontId}); }
    void setSize(int pixels) { callAndSave(QStringLiteral("TPX_FUNCTION_setSize"), {QStringLiteral("%1px").arg(pixels)}); }
    void setLineHeight(const QString &height) { callAndSave(QStringLiteral("TPX_FUNCTION_setLineHeight"), {height}); }
    void setTextColor(const QString &color) { callAndSave(QStringLiteral("TPX_FUNCTION_setColor"), {color}); }
    void setBackgroundColor(const QString &color) { callAndSave(QStringLiteral("TPX_FUNCTION_setBackgroundColor"), {color}); }
    void resetProperty(const QString &resetFunction) { callAndSave(resetFunction, {}); }
    void selectNodesForCssSelector(const QString &className) { call(QStringLiteral("TPX_FUNCTION_selectNodesForCssSelector"), {className}); }

    void saveCurrentStateForUndo();
    const WebPreviewUndoHistory &history() const { return m_history; }
    void undo();
    void redo();
    void revertAll();
    void resetSavedUndoStates() { m_history.clear(); }

private:
    void callAndSave(const QString &function, const QVariantList &arguments);
    void apply(const std::optional<QJsonObject> &state);

    QPointer<QWebEnginePage> m_page;
    WebPreviewUndoHistory m_history;
    std::function<void()> m_selectionHandler;
    std::function<void()> m_undoStateHandler;
};
