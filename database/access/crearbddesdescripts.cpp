/*
 * Builds a database from SQL scripts under a temporary name and renames it into place only once
 * every script has run; the scripts are read beforehand by LeerScripts as name and text pairs.
 */
#include "database/access/crearbddesdescripts.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibscript.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

void CrearBDDesdeScripts(const std::string &path, const std::vector<std::pair<std::string, std::string>> &scripts,
                         const std::string &defaultCharSet, const std::vector<std::string> &params, int pageSize)
{
    // The process id in the temporary name keeps two processes building the same path from writing
    // into one file.
    const std::string building = path + "." + std::to_string(getpid()) + ".tmp";
    std::error_code ec;
    // A file left from an earlier failed run is removed first; a failure to remove it is ignored
    // through ec.
    fs::remove(building, ec);
    try {
        auto db = std::make_shared<TIBDatabase>();
        db->SetDatabaseName(building);
        db->SetLoginPrompt(false);
        for (const std::string &p : params)
            db->Params().Add(p);
        db->CreateDatabase(defaultCharSet, pageSize);
        TIBScript runner(db);
        for (const auto &script : scripts)
            runner.ExecuteScript(script.second, script.first);
        db->Close();
    } catch (...) {
        // The partly built file is removed before the error is thrown on unchanged.
        fs::remove(building, ec);
        throw;
    }
    // Nothing is moved to path until the database is closed, so on failure only the temporary file
    // is left to remove.
    fs::rename(building, path, ec);
    if (ec) {
        fs::remove(building, ec);
        throw EZvoError("No se puede crear la base de datos " + path + ".");
    }
}

std::vector<std::pair<std::string, std::string>> LeerScripts(const std::vector<std::string> &ficheros)
{
    std::vector<std::pair<std::string, std::string>> r;
    for (const std::string &f : ficheros) {
        std::ifstream in(f, std::ios::binary);
        if (!in)
            throw EZvoError("No se puede leer el fichero " + f + ".");
        std::ostringstream text;
        text << in.rdbuf();
        // Each script is named by its file name without folders, and is read as binary so its text
        // comes through unchanged.
        r.emplace_back(fs::path(f).filename().string(), text.str());
    }
    return r;
}
