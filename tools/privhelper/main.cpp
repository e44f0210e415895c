// typarium-privhelper: the few maintenance steps that need administrator rights, run
// through pkexec with the user's consent. Only the fixed commands of commands.h exist.

#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool parseUid(const char *text, uid_t *uid)
{
    if (!text || !*text)
        return false;
    unsigned long value = 0;
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || value > 0xFFFFFFFFul / 10)
            return false;
        value = value * 10 + unsigned(*c - '0');
    }
    if (value >= 0xFFFFFFFFul)
        return false;
    *uid = uid_t(value);
    return true;
}

std::string ownExecutable()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

#ifdef TYPARIUM_PRIVHELPER_TESTING
// The test build works on a private tree; the installed helper has no such switch.
void applyTestEnvironment(privhelper::Config *config)
{
    if (const char *root = std::getenv("TYPARIUM_PRIVHELPER_TEST_ROOT")) {
        const std::string prefix = root;
        config->systemFontFolder = prefix + config->systemFontFolder;
        config->localFontFolder = prefix + config->localFontFolder;
        config->systemCacheFolder = prefix + config->systemCacheFolder;
        config->rulesFolder = prefix + config->rulesFolder;
        config->cacheTool = "/bin/true";
    }
    if (const char *tool = std::getenv("TYPARIUM_PRIVHELPER_TEST_CACHE_TOOL"))
        config->cacheTool = tool;
    if (const char *home = std::getenv("TYPARIUM_PRIVHELPER_TEST_HOME"))
        config->homeOverride = home;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    umask(022);
    if (argc < 2) {
        std::fprintf(stderr, "usage: typarium-privhelper COMMAND [ARGUMENT...]\n");
        return privhelper::Usage;
    }
    if (geteuid() != 0) {
        std::fprintf(stderr, "typarium-privhelper: must be started through pkexec\n");
        return privhelper::NotPermitted;
    }
    // pkexec clears the environment and names the invoking user in PKEXEC_UID; nothing
    // else is taken from it. Started by root directly, the invoking user is root.
    uid_t uid = getuid();
    if (const char *pkexecUid = std::getenv("PKEXEC_UID")) {
        if (!parseUid(pkexecUid, &uid)) {
            std::fprintf(stderr, "typarium-privhelper: PKEXEC_UID is not a user id\n");
            return privhelper::NotPermitted;
        }
    }
    privhelper::Config config;
    config.helperPath = ownExecutable();
#ifdef TYPARIUM_PRIVHELPER_TESTING
    applyTestEnvironment(&config);
#endif
    clearenv();
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);

    safefs::User user;
    if (!safefs::lookUpUser(uid, &user)) {
        std::fprintf(stderr, "typarium-privhelper: user %u is unknown\n", unsigned(uid));
        return privhelper::NotPermitted;
    }
    return privhelper::run(config, user, std::vector<std::string>(argv + 1, argv + argc));
}
