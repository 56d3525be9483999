#pragma once
#include <cstdint>
#include <string>

// Facts about the Firebird client library this process loaded.

// The full path of the loaded client library file ("" when it cannot be found).
std::string IBClientLibraryPath();
// The client library's version text, e.g. "LI-V3.0.11.33703 Firebird 3.0".
std::string IBClientVersion();
// True when a local path opens in-process: the client's configuration lists the engine
// provider and the engine plug-in is present in its plug-in folder.
bool IBEngineProviderAvailable();
