#pragma once

// The host applications the simulator plays, each a version of its own with its own plug-in
// folder (below "$XDG_DATA_HOME/typarium-hostsim", where the plug-ins package's list of hosts
// looks for them) and its own program name while it runs. A host loads the plug-ins of its
// folder that were built for it, as the real hosts do.
#include <string>
#include <vector>

namespace HostSim {

struct HostVersion
{
    std::string name;          // as users and the package's list name it
    std::string kind;          // photoshop, illustrator or indesign
    bool legacy = false;       // the older generation of its kind
    std::string process;       // the program's name while it plays this host
    std::string pluginsFolder; // the folder's name inside the host's own
};

const std::vector<HostVersion> &hostVersions();
// The version of that name; null when the simulator plays none of it.
const HostVersion *hostVersion(const std::string &name);
// The kind's version played when none is named.
const HostVersion &defaultVersion(const std::string &kind, bool legacy);

// "$XDG_DATA_HOME/typarium-hostsim/<name>" and its plug-in folder.
std::string hostFolder(const HostVersion &host);
std::string pluginsFolder(const HostVersion &host);

// Makes every host's folders, as installing the host applications would.
bool installHosts();
// From now on the process runs under the host's program name.
void becomeHost(const HostVersion &host);
// The host a command line asks for: the named version (empty: the kind's), which must be of
// the kind; null after telling why on standard error.
const HostVersion *chooseHost(const std::string &kind, const std::string &versionName, bool legacy);

// The libraries of the plug-ins in the host's folder that were built for this host, in the
// order of their names; each found or refused plug-in is told on standard output.
std::vector<std::string> installedPlugins(const HostVersion &host);

} // namespace HostSim
