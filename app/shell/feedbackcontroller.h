#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

// The feedback form behind the feedback window: a problem report or a comment sent to the
// maker's feedback service, opened by itself for a crash log left by the last run and for an
// error of this run (then offering a restart). Lives on the main thread; the window binds
// its controls to the fields and calls the operations.
class FeedbackController : public QObject
{
    Q_OBJECT
public:
    static FeedbackController &sharedController();
    // Drops the shared one (each test case starts anew).
    static void resetShared();

    // The type pop-up's items: title and the category tag sent. Item 2 is the crash or error
    // category.
    static QList<QPair<QString, int>> categoryItems();
    static constexpr int kCrashCategoryIndex = 2;

    // The log the last run's crash left ("Typarium.crash.log" in the logs folder).
    static QString crashLogPath();

    // The form (the window's controls).
    QString title;
    QString description;
    QString email;
    int categoryIndex = 0;
    // The attached technical report; empty for none.
    QString report;
    bool shouldRestart = false;
    bool sendCopyToUser() const;
    void setSendCopyToUser(bool on);

    // The send button: title and description both given, and not sending.
    bool canSend() const;
    bool isSending() const { return m_sending; }

    // Offers a crash log of the last run; true when the window is to be shown.
    bool startupCheck();
    // A report of the last run's crash: the form filled for it, without a restart offer.
    void showReport(const QString &log);
    // An error of this run: the form filled for it, with a restart offer.
    void runForException(const QString &exceptionName, const QString &description);
    // Back to an empty form.
    void clean();

    // The request body, fields in the service's order, values encoded.
    QByteArray formBody() const;
    // Sends the form (after checking the e-mail address when a copy is wanted).
    void submitReport();
    // The window closes: the error is dealt with, the crash log deleted, the restart offered.
    void windowWillClose();
    // Relaunches the application.
    void restart();

    // Where the form goes; the configuration's "FeedbackURL" unless set (tests).
    void setServiceURL(const QUrl &url) { m_url = url; }
    QUrl serviceURL() const;
    // The time-out of the request (tests shorten it).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // What restarting does (the application installs the relaunch); none headless.
    void setRestartHandler(std::function<void()> handler) { m_restartHandler = std::move(handler); }
    // Called when the window closes, so the application knows the error was dealt with.
    void setExceptionHandledHandler(std::function<void()> handler)
    {
        m_exceptionHandled = std::move(handler);
    }

signals:
    void showRequested();
    void closeRequested();
    void formChanged();
    void sendingChanged(bool sending);

private:
    explicit FeedbackController(QObject *parent = nullptr);
    void submitFinished();
    void submitFailed();
    void offerRestart(const QString &title, const QString &message);

    bool m_sending = false;
    QUrl m_url;
    int m_timeoutMs;
    std::function<void()> m_restartHandler;
    std::function<void()> m_exceptionHandled;
};
