/*
 * Carries calls to the page engine as scripts and keeps the page's undo history in step with them.
 * A restyling call runs its engine function and then asks for a snapshot, which is saved when the
 * answer arrives. Undo, redo and revert all move within the history first and then send the
 * resulting state back to the engine.
 */
#include "webpreview/widgets/sitecontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSizeF>
#include <QWebEnginePage>

WebPreviewSiteController::WebPreviewSiteController(QObject *parent)
    : QObject(parent)
{
}

void WebPreviewSiteController::selectionDidChange()
{
    // The first report of a page saves the state that revert all returns to.
    if (m_history.isEmpty())
        saveCurrentStateForUndo();
    if (m_selectionHandler)
        m_selectionHandler();
}

double WebPreviewSiteController::contentHeight() const
{
    return m_page ? m_page->contentsSize().height() : 0.0;
}

double WebPreviewSiteController::contentWidth() const
{
    return m_page ? m_page->contentsSize().width() : 0.0;
}

void WebPreviewSiteController::didPrepareBackbone()
{
}

void WebPreviewSiteController::call(const QString &function, const QVariantList &arguments,
                                    std::function<void(const QVariant &)> done)
{
    // Without a page the callback is never called.
    if (!m_page)
        return;
    const QByteArray json =
        QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact);
    // The typeof test gives null instead of an error on a page where the engine is not loaded. A
    // size of 16 runs TPX_FUNCTION_setSize.apply(null, ["16px"]). The function name goes in
    // unquoted, so it must be a plain identifier.
    const QString script = QStringLiteral("typeof %1 === 'function' ? %1.apply(null, %2) : null")
                               .arg(function, QString::fromUtf8(json));
    if (done)
        m_page->runJavaScript(script, kEngineWorld, std::move(done));
    else
        m_page->runJavaScript(script, kEngineWorld);
}

void WebPreviewSiteController::callAndSave(const QString &function, const QVariantList &arguments)
{
    call(function, arguments);
    saveCurrentStateForUndo();
}

void WebPreviewSiteController::saveCurrentStateForUndo()
{
    // Scripts run in the order given, so the state is read after the change asked before.
    QPointer<WebPreviewSiteController> self(this);
    call(QStringLiteral("TPX_FUNCTION_snapshot"), {}, [self](const QVariant &result) {
        // The answer may come after this object is gone, hence the guarded pointer. A null answer,
        // as from a missing function, is not saved.
        if (!self || result.typeId() != QMetaType::QVariantMap)
            return;
        self->m_history.save(QJsonObject::fromVariantMap(result.toMap()));
        if (self->m_undoStateHandler)
            self->m_undoStateHandler();
    });
}

void WebPreviewSiteController::apply(const std::optional<QJsonObject> &state)
{
    if (state && WebPreviewUndoHistory::isApplicable(*state))
        call(QStringLiteral("TPX_FUNCTION_restore"), {state->toVariantMap()});
    // Runs even when there was nothing to apply, so the listener is told after every undo, redo
    // and revert.
    if (m_undoStateHandler)
        m_undoStateHandler();
}

void WebPreviewSiteController::undo()
{
    apply(m_history.undo());
}

void WebPreviewSiteController::redo()
{
    apply(m_history.redo());
}

void WebPreviewSiteController::revertAll()
{
    apply(m_history.revertAll());
}
