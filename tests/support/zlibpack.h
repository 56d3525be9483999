#pragma once
#include <string>

// Data packed as a zlib stream, as program files are kept in the database.
std::string ZlibPack(const std::string &data);
