#pragma once

#include <QJsonObject>
#include <QList>

#include <optional>

// The undo history of the page shown in the web preview. A state is what the page engine
// reports: "IDS" (ids of the selected elements) and "ATTRIBUTESANDSTYLE" (per element id
// its changed-flag attributes and inline style).
class WebPreviewUndoHistory
{
public:
    bool isEmpty() const { return m_states.isEmpty(); }
    qsizetype size() const { return m_states.size(); }
    qsizetype position() const { return m_position; }

    // Drops the states that redo could reach, appends the state unless it equals the last,
    // and makes the last state current.
    void save(const QJsonObject &state);
    bool canUndo() const;
    bool canRedo() const;
    // The state to apply after the move; none when the move is not allowed.
    std::optional<QJsonObject> undo();
    std::optional<QJsonObject> redo();
    // Back to the first state, dropping all others.
    std::optional<QJsonObject> revertAll();
    void clear();

    // A state that names selected elements and holds their attributes can be applied.
    static bool isApplicable(const QJsonObject &state);

private:
    QList<QJsonObject> m_states;
    qsizetype m_position = 0;
};
