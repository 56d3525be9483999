/*
 * Reports on the Firebird client library this process loaded. It finds the file that holds the
 * library through the address of one of its functions and reads the library's version text. It
 * also checks whether the library's configuration and plugin directory allow the embedded engine.
 */
#include "platform/firebird/ibclientlibrary.h"

#include <dlfcn.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

std::string IBClientLibraryPath()
{
    Dl_info info{};
    // dladdr names the loaded object that contains isc_attach_database; if that fails the result
    // is an empty path.
    if (dladdr(reinterpret_cast<void *>(&isc_attach_database), &info) == 0 || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    // When realpath fails, the name as loaded is returned unresolved.
    return info.dli_fname;
}

std::string IBClientVersion()
{
    char version[256] = {};
    isc_get_client_version(version);
    return version;
}

bool IBEmbeddedEngineAvailable()
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    if (!master)
        return false;
    Firebird::IConfigManager *config = master->getConfigManager();
    if (!config)
        return false;
    // This default is kept when the configuration has no Providers key (~0u) or no value for it.
    std::string providers = "Remote, Engine12, Loopback";  // the default when not configured
    if (Firebird::IFirebirdConf *conf = config->getFirebirdConf()) {
        unsigned key = conf->getKey("Providers");
        if (key != ~0u) {
            if (const char *value = conf->asString(key))
                providers = value;
        }
        conf->release();
    }
    bool listed = false;
    std::string word;
    std::istringstream in(providers);
    // Entries are split at commas with all white space removed, so " Engine12 " still matches.
    while (std::getline(in, word, ',')) {
        std::string trimmed;
        for (char c : word)
            if (!std::isspace(static_cast<unsigned char>(c)))
                trimmed += c;
        listed = listed || trimmed == "Engine12";
    }
    if (!listed)
        return false;
    const char *plugins = config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS);
    if (!plugins)
        return false;
    struct stat st {};
    // Listing the provider is not enough; its plugin file must also exist in the plugins
    // directory.
    return stat((std::string(plugins) + "/libEngine12.so").c_str(), &st) == 0;
}
