#pragma once
// How the administration console reaches its server: every request waits for its reply off
// the main thread (the window keeps painting), and failures go to the server alert.

#include <QString>

#include <memory>

class VLAppInformation;
class VLServerSession;
class VLSocketController;
class VLXMLCreator;
class VLXMLParser;

class VLAdminTransport
{
public:
    virtual ~VLAdminTransport() = default;
    virtual VLAppInformation *clientInformation() = 0;
    // The parsed reply; null when none came.
    virtual std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) = 0;
    // The server's error description; nothing for a missing reply or error code 20.
    virtual void showFailure(const std::shared_ptr<VLXMLParser> &reply);
    // The id of the account this client is logged in with.
    virtual QString currentUserId() const = 0;
    // "At least 1.8 with build n" (minor 8) or "at least 1.9 with build n" (minor 9).
    virtual bool versionIsAtLeast(int minor, quint64 build) const = 0;
    virtual QString databaseIdentifier() const = 0;
};

// A logged-in session of the application.
class VLSessionAdminTransport : public VLAdminTransport
{
public:
    explicit VLSessionAdminTransport(VLServerSession &session) : m_session(session) {}
    VLAppInformation *clientInformation() override;
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) override;
    QString currentUserId() const override;
    bool versionIsAtLeast(int minor, quint64 build) const override;
    QString databaseIdentifier() const override;

private:
    VLServerSession &m_session;
};

// A bare transport with the session's values given (tools and tests).
class VLSocketAdminTransport : public VLAdminTransport
{
public:
    VLSocketAdminTransport(VLSocketController &socket, QString currentUserId)
        : m_socket(socket), m_currentUserId(std::move(currentUserId))
    {
    }
    VLAppInformation *clientInformation() override;
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request) override;
    QString currentUserId() const override { return m_currentUserId; }
    bool versionIsAtLeast(int, quint64) const override { return true; }
    QString databaseIdentifier() const override;

private:
    VLSocketController &m_socket;
    QString m_currentUserId;
};
