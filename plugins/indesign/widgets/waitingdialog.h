#pragma once

// Shown while the application activates the document's fonts from its library: how many are
// in use so far, and closes itself once none is missing.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace TPX {

class DialogListener;

class WaitingDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit WaitingDialog(QWidget *parent = nullptr);
    ~WaitingDialog() override;
    void done(int result) override;
    QLabel *status() const { return m_status; }
    QProgressBar *progress() const { return m_progress; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onNotice();

    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    DialogListener *m_listener = nullptr;
    bool m_closing = false;
};

} // namespace TPX
