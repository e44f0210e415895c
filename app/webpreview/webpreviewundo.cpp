/*
 * Keeps page states in a list with a current position, which save puts at the end and undo and
 * redo move by one. The caller applies the state that a move returns.
 */
#include "webpreview/webpreviewundo.h"

#include <QJsonArray>

void WebPreviewUndoHistory::save(const QJsonObject &state)
{
    // With states A, B, C and B current, saving D drops C and leaves A, B, D.
    if (m_states.size() >= 2 && m_position < m_states.size() - 1)
        m_states.erase(m_states.begin() + m_position + 1, m_states.end());
    if (m_states.isEmpty() || m_states.constLast() != state)
        m_states.append(state);
    m_position = m_states.size() - 1;
}

bool WebPreviewUndoHistory::canUndo() const
{
    return m_states.size() >= 2 && m_position > 0;
}

bool WebPreviewUndoHistory::canRedo() const
{
    return m_states.size() >= 2 && m_position < m_states.size() - 1;
}

std::optional<QJsonObject> WebPreviewUndoHistory::undo()
{
    if (!canUndo())
        return std::nullopt;
    return m_states.at(--m_position);
}

std::optional<QJsonObject> WebPreviewUndoHistory::redo()
{
    if (!canRedo())
        return std::nullopt;
    return m_states.at(++m_position);
}

std::optional<QJsonObject> WebPreviewUndoHistory::revertAll()
{
    // At the first state this returns none and keeps the states that redo can still reach.
    if (!canUndo())
        return std::nullopt;
    m_states.erase(m_states.begin() + 1, m_states.end());
    m_position = 0;
    return m_states.constFirst();
}

void WebPreviewUndoHistory::clear()
{
    m_states.clear();
    m_position = 0;
}

bool WebPreviewUndoHistory::isApplicable(const QJsonObject &state)
{
    return !state.value(QLatin1String("IDS")).toArray().isEmpty()
        && state.contains(QLatin1String("ATTRIBUTESANDSTYLE"));
}
