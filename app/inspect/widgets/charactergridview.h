#pragma once

#include "print/textengine.h"

#include <QTableView>

class CharacterMapModel;

// The character grid: square cells of the model's characters in the face, the selected
// cell marked, highlighted and missing characters shown, keyboard and mouse selection, and
// "Copy" as plain text and RTF.
class CharacterGridView : public QTableView
{
    Q_OBJECT
public:
    explicit CharacterGridView(QWidget *parent = nullptr);

    void setCharacterMap(CharacterMapModel *model);
    CharacterMapModel *characterMap() const { return m_model; }
    void setFace(TextEngine::FacePtr face);
    const TextEngine::FacePtr &face() const { return m_face; }
    // Square cells that fill the width; the single "Not Available" cell fills the view.
    void resetCellSize();
    void copy();
    void scrollToCell(int cell);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:

    CharacterMapModel *m_model = nullptr;
    TextEngine::FacePtr m_face;
};
