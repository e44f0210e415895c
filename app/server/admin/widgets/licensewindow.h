#pragma once
// The licences of a session as the server window's button opens them: the server view on its
// licence tab, with the over-licensed fonts.

#include "server/admin/widgets/licenseview.h"

class VLServerSession;

struct LicenseWindow
{
    // The licence tab shown, or none when the session may not see it.
    static LicenseView *showForSession(VLServerSession *session);
};
