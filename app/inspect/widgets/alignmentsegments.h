#pragma once

#include <QWidget>

class QButtonGroup;

// Two rows of segments, alignment (left, centre, right) and justification (last line left,
// centred, right). One row is in use and shows its segment; the other shows none.
class AlignmentSegments : public QWidget
{
    Q_OBJECT

public:
    explicit AlignmentSegments(QWidget *parent = nullptr);
    // -1 for the row not in use.
    void setState(int alignment, int justification);
    QButtonGroup *alignment() const { return m_alignment; }
    QButtonGroup *justification() const { return m_justification; }

signals:
    void alignmentChosen(int tag);
    void justificationChosen(int tag);

private:
    QButtonGroup *m_alignment;
    QButtonGroup *m_justification;
};
