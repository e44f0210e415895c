#pragma once

#include <QDialog>

class QLabel;

// The explanation of one character-set or feature code: its picture, label and long text.
// One window serves every code; showing another code replaces the one shown.
class StoreCharacterSetInfoWindow : public QDialog
{
    Q_OBJECT
public:
    explicit StoreCharacterSetInfoWindow(QWidget *parent = nullptr);
    void showInfoFor(const QString &code);
    QString code() const { return m_code; }

private:
    QString m_code;
    QLabel *m_picture;
    QLabel *m_title;
    QLabel *m_text;
};
