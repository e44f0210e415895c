#pragma once
// How the administration controllers reach their server: every request waits for its reply
// off the main thread (the window keeps painting), and failures go to the server alert.
// Kept small so that the controllers run headless against any transport.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class VLAppInformation;
class VLData;
class VLServerSession;
class VLSocketController;
class VLXMLCreator;
class VLXMLParser;

class VLAdminTransport
{
public:
    virtual ~VLAdminTransport() = default;
    // The transport of a logged-in session; one that sends nothing without a session.
    static std::shared_ptr<VLAdminTransport> forSession(VLServerSession *session);

    virtual VLAppInformation *clientInformation() = 0;
    // The parsed reply; null when none came.
    virtual std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) = 0;
    // One request with the body that fill writes; the reply as it came (null when none).
    std::shared_ptr<VLXMLParser> send(int code, const std::function<void(VLData &)> &fill = {});
    // The same, judged: the reply when its status is 1, else null after the server's alert.
    std::shared_ptr<VLXMLParser> sendOrAlert(int code, const std::function<void(VLData &)> &fill = {});
    // The server's error description; nothing for a missing reply or error code 20.
    virtual void showFailure(const std::shared_ptr<VLXMLParser> &reply);
    // The id of the account this client is logged in with.
    virtual QString currentUserId() const = 0;
    // "At least 1.8 with build n" (minor 8) or "at least 1.9 with build n" (minor 9).
    virtual bool versionIsAtLeast(int minor, quint64 build) const = 0;
    virtual QString databaseIdentifier() const = 0;
    virtual bool isLoggedIn() const { return true; }
    // The connection itself, for waiting until a restarting server answers again.
    virtual VLSocketController *socketController() = 0;
};

// A session of the application; once the session is gone nothing is sent.
class VLSessionAdminTransport : public VLAdminTransport
{
public:
    explicit VLSessionAdminTransport(VLServerSession *session);
    ~VLSessionAdminTransport() override;
    using VLAdminTransport::send;
    VLAppInformation *clientInformation() override;
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) override;
    QString currentUserId() const override;
    bool versionIsAtLeast(int minor, quint64 build) const override;
    QString databaseIdentifier() const override;
    bool isLoggedIn() const override;
    VLSocketController *socketController() override;

private:
    QPointer<VLServerSession> m_session;
};

// A bare transport with the session's values given (tools and tests).
class VLSocketAdminTransport : public VLAdminTransport
{
public:
    VLSocketAdminTransport(VLSocketController &socket, QString currentUserId)
        : m_socket(socket), m_currentUserId(std::move(currentUserId))
    {
    }
    using VLAdminTransport::send;
    VLAppInformation *clientInformation() override;
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) override;
    QString currentUserId() const override { return m_currentUserId; }
    bool versionIsAtLeast(int, quint64) const override { return true; }
    QString databaseIdentifier() const override;
    VLSocketController *socketController() override { return &m_socket; }

private:
    VLSocketController &m_socket;
    QString m_currentUserId;
};
