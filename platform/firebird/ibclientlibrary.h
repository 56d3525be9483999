#pragma once
#include <string>

// Facts of the Firebird client library this process loaded.

// Its full file name (links resolved); "" when it cannot be found.
std::string IBClientLibraryPath();
// Its version text, such as "LI-V3.0.11.33637 Firebird 3.0".
std::string IBClientVersion();
// Whether a local path opens in-process: the library's configuration lists the embedded
// engine provider (Engine12) and the provider's plugin file is there.
bool IBEmbeddedEngineAvailable();
