#pragma once
#include <string>
#include <utility>
#include <vector>

// Creates the database Path (which must not exist) and runs the SQL scripts in it, in order,
// as isql would (name, text). Params are the connection's parameters ("user_name=SYSDBA"...).
// The database is built under a temporary name beside Path and renamed into place only when
// every script ran, so nobody ever opens half a database; a failure leaves nothing behind.
void CrearBDDesdeScripts(const std::string &path, const std::vector<std::pair<std::string, std::string>> &scripts,
                         const std::string &defaultCharSet, const std::vector<std::string> &params,
                         int pageSize = 8192);

// The scripts of the given files, in the order given (name without folder, text).
std::vector<std::pair<std::string, std::string>> LeerScripts(const std::vector<std::string> &ficheros);
