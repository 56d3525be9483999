/*
 * Reports on the Firebird client library loaded into this process: the file it was loaded from,
 * its version text, and whether local database paths can be opened by the in-process engine. The
 * three functions are independent and need no attachment.
 */
#include "platform/ibclientinfo.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <dlfcn.h>

#include <filesystem>
#include <sstream>

std::string IBClientLibraryPath()
{
    Dl_info info{};
    // Any exported function of the library tells where it was loaded from.
    if (dladdr(reinterpret_cast<void *>(&isc_attach_database), &info) == 0 || !info.dli_fname)
        return std::string();
    std::error_code ec;
    // canonical resolves symbolic links; if that fails, the path as the loader reported it is
    // returned instead.
    const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

std::string IBClientVersion()
{
    // Zero-filled, so the result is an empty string if nothing is written into it.
    char buffer[256] = {};
    isc_get_client_version(buffer);
    return buffer;
}

bool IBEngineProviderAvailable()
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    if (!master)
        return false;
    Firebird::IConfigManager *config = master->getConfigManager();
    if (!config)
        return false;
    Firebird::IFirebirdConf *conf = config->getFirebirdConf();
    if (!conf)
        return false;
    const char *providersText = conf->asString(conf->getKey("Providers"));
    const std::string providers = providersText ? providersText : "";
    // Released only after the text has been copied into providers, because providersText points
    // into this object.
    conf->release();
    std::istringstream words(providers);
    std::string word;
    bool listed = false;
    // Providers is a comma-separated list; each entry is trimmed of blanks and tabs and compared
    // whole, so "Remote, Engine12 ,Loopback" matches while "Engine123" does not.
    while (std::getline(words, word, ',')) {
        const size_t b = word.find_first_not_of(" \t");
        const size_t e = word.find_last_not_of(" \t");
        if (b != std::string::npos && word.substr(b, e - b + 1) == "Engine12")
            listed = true;
    }
    if (!listed)
        return false;
    const char *plugins = config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS);
    if (!plugins)
        return false;
    std::error_code ec;
    // The error-code overload answers false instead of throwing when the plug-in folder cannot be
    // read.
    return std::filesystem::exists(std::filesystem::path(plugins) / "libEngine12.so", ec);
}
