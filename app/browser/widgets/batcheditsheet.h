#pragma once

#include "sets/batchedit.h"

#include <QDialog>

class LabelColorSelectionView;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class RatingControl;

// The sheet giving the selected faces one label, rating and comment; each section is
// behind a checkbox and the command that opened it ticks its own.
class BatchEditSheet : public QDialog
{
    Q_OBJECT

public:
    enum Section { Label, Rating, Comment };
    BatchEditSheet(const BatchEdit::FontList &fonts, Section opened, QWidget *parent = nullptr);

    QCheckBox *checkBox(Section section) const;
    LabelColorSelectionView *labelView() const { return m_label; }
    RatingControl *ratingField() const { return m_rating; }
    QPlainTextEdit *commentView() const { return m_comment; }
    QPushButton *saveButton() const { return m_save; }
    // The ticked sections with their values.
    BatchEdit::Changes changes() const;
    void validate();
    void save();

signals:
    void saved(const BatchEdit::Result &result);

private:
    BatchEdit::FontList m_fonts;
    QCheckBox *m_labelBox;
    QCheckBox *m_ratingBox;
    QCheckBox *m_commentBox;
    LabelColorSelectionView *m_label;
    RatingControl *m_rating;
    QPlainTextEdit *m_comment;
    QPushButton *m_save;
};
