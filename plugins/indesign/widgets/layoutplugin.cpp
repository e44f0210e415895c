// The library's entry: the host hands over its session and gets the plug-in, whose dialogs
// are the plug-in's own Qt windows.
#include "fontsdialog.h"
#include "host/idhost.h"
#include "idhelpers.h"
#include "idresponder.h"
#include "tpxcontroller.h"
#include "tpxnotifyhandler.h"
#include "waitingdialog.h"

#include <QApplication>
#include <QMessageBox>

namespace {

using namespace TPX;

// Every dialog lives on the stack of the call that runs it and blocks in exec(), so none outlives
// that call. The application object is made on demand, and later calls find it again.
class QtDialogRunner final : public IDialogRunner
{
public:
    bool available() override { return ensureApplication(); }
    void runWaitingDialog() override
    {
        WaitingDialog dialog;
        dialog.exec();
    }
    void runFontsDialog() override
    {
        FontsDialog dialog;
        dialog.exec();
    }
    void showAbout(const std::string &text) override
    {
        if (!ensureApplication())
            return;
        QMessageBox box(QMessageBox::Information, QStringLiteral("Typarium"), QString::fromStdString(text),
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("TypariumAboutBox"));
        box.exec();
    }

    static bool ensureApplication()
    {
        // An existing QApplication is reused, whether it is the host's or one made by an earlier
        // call, because Qt allows one application object per process.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            return true;
        if (QCoreApplication::instance())
            return false; // a host without widgets: no dialogs
        // The host is no Qt program: the plug-in brings its own application object.
        static int argc = 1;
        // QApplication keeps references to argc and argv for its whole life, so both must be
        // static and not locals of this call.
        static char name[] = "typarium-plugin";
        static char *argv[] = {name, nullptr};
        // The attribute has to be set before the application object is constructed.
        QCoreApplication::setAttribute(Qt::AA_PluginApplication);
        // The object is not deleted here; it stays reachable through QCoreApplication::instance().
        new QApplication(argc, argv);
        return true;
    }
};

class LayoutPlugin final : public ID::IPlugin
{
public:
    explicit LayoutPlugin(ID::ISession *session) : m_responder(&m_dialogs), m_actions(&m_dialogs)
    {
        Helpers::setSession(session);
        // The sink captures nothing, so it holds no pointer to this plug-in object.
        Helpers::setAlertSink([](bool error, const std::string &message) {
            if (!QtDialogRunner::ensureApplication())
                return;
            QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, QStringLiteral("Typarium"),
                            QString::fromStdString(message), QMessageBox::Ok);
            box.setObjectName(QStringLiteral("TypariumAlert"));
            box.exec();
        });
        setHostIdentity({"InDn", "TID4"});
        TPXController::setLaunchCommand(session->launchCommand());
    }
    ~LayoutPlugin() override
    {
        // The body runs before the members are destroyed, so the responder and the action
        // component go while no session is set.
        Helpers::setAlertSink({});
        Helpers::setSession(nullptr);
    }

    std::vector<int> serviceIDs() const override { return documentServiceIDs(); }
    std::string serviceName() const override { return kDocumentServiceName; }
    void respond(int serviceID, ID::IDocument *document) override { m_responder.ENTRYFUNC(serviceID, document); }
    void doAction(int actionID) override { m_actions.DoAction(actionID); }

private:
    // Declared first because the other two members receive its address: it is constructed before
    // them and destroyed after them.
    QtDialogRunner m_dialogs;
    DocumentResponder m_responder;
    TypariumActionComponent m_actions;
};

} // namespace

extern "C" __attribute__((visibility("default"))) TPX::ID::IPlugin *
TpxCreateLayoutPlugin(TPX::ID::ISession *session, int interfaceVersion)
{
    // The version is compared before anything is called on the session, since another interface
    // version may lay out its virtual functions differently.
    if (!session || interfaceVersion != TPX::ID::kInterfaceVersion)
        return nullptr;
    return new LayoutPlugin(session);
}
