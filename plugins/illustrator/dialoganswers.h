#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QTimer;

namespace TPX::Illustrator {

class IIllustratorHost;

// Answers the plug-in's windows from lines of text when the host runs without a user:
//   select ROW[,ROW...]      select font rows of the missing-fonts dialog (from 0)
//   select-choice ROW CHOICE select a choice row under a font row
//   click NAME               press ok, cancel, info, buy, activate or replace
//   pick FONT | pick-cancel  answer the replace dialog
//   rows                     report the missing-fonts dialog's font rows as they stand
//   wait MILLISECONDS        let the dialog run
// Each window is told by its object name when it comes up. Message boxes are closed with OK. A dialog left open with no answers left is cancelled
// after a while, so that a host without a user never hangs.
class DialogAnswers : public QObject
{
    Q_OBJECT
public:
    DialogAnswers(IIllustratorHost *host, const QStringList &answers, QObject *parent = nullptr);

private:
    void step();
    bool answer(QWidget *window, const QString &line);

    IIllustratorHost *m_host;
    // The window answered last, told when another comes up.
    QPointer<QWidget> m_lastWindow;
    QStringList m_answers;
    QTimer *m_timer;
    qint64 m_waitUntil = 0;
    int m_idleTicks = 0;
    int m_retries = 0;
};

} // namespace TPX::Illustrator
