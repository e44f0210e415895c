#pragma once

// The plug-in's spine: the document responder that runs the auto-activation road when the
// host opened a document, and the menu actions.
#include "host/idhost.h"

#include <string>
#include <vector>

namespace TPX {

// Where the road's dialogs are shown. Each call returns once its dialog closed.
class IDialogRunner
{
public:
    virtual ~IDialogRunner() = default;
    // False when no dialog can be shown (no application, no dialog manager).
    virtual bool available() = 0;
    virtual void runWaitingDialog() = 0;
    virtual void runFontsDialog() = 0;
    virtual void showAbout(const std::string &text) = 0;
};

// The signal services the responder is registered for, in order.
std::vector<int> documentServiceIDs();
inline constexpr const char *kDocumentServiceName = "DocWatch Responder Service";

class DocumentResponder
{
public:
    explicit DocumentResponder(IDialogRunner *dialogs) : m_dialogs(dialogs) {}
    // The road for one signal; what goes wrong ends in an alert, never in the host.
    void ENTRYFUNC(int serviceID, ID::IDocument *document);

private:
    void road(ID::IDocument *document);
    IDialogRunner *m_dialogs;
};

class TypariumActionComponent
{
public:
    explicit TypariumActionComponent(IDialogRunner *dialogs) : m_dialogs(dialogs) {}
    void DoAction(int actionID);
    // "InDesign CC 2014 Plug-In Version 3.5.2" and the credit line; empty without a session.
    static std::string aboutText();

private:
    IDialogRunner *m_dialogs;
};

} // namespace TPX
