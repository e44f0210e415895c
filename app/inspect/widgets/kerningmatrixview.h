#pragma once

#include "print/textengine.h"

#include <QMetaObject>
#include <QTableView>

class KerningGlyphModel;

// A grid of glyph cells of the kerning tab: mouse and arrow-key selection that skips the
// filler cells, and vertical scrolling that can follow another list.
class KerningMatrixView : public QTableView
{
    Q_OBJECT
public:
    explicit KerningMatrixView(QWidget *parent = nullptr);

    void setGlyphModel(KerningGlyphModel *model);
    void setFace(TextEngine::FacePtr face);
    const TextEngine::FacePtr &face() const { return m_face; }
    // Follows the other list's vertical position, keeping its own horizontal one; null stops.
    void setSynchronizedScrollView(QAbstractScrollArea *other);
    void stopSynchronizing();

signals:
    void cellSelected(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    KerningGlyphModel *m_model = nullptr;
    TextEngine::FacePtr m_face;
    QMetaObject::Connection m_following;
};
