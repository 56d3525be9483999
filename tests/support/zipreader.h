#pragma once
#include <string>

// The content of one member of a ZIP archive (stored or deflated), found through the central
// directory; raises std::runtime_error when the archive or the member is not there or bad.
std::string ReadZipMember(const std::string &zipFile, const std::string &member);
