/*
 * Builds the program's exceptions with the call stack captured at construction, and names
 * exception classes readably for the trace log.
 */
#include "base/core/zvoexception.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

EZvoError::EZvoError(const std::string &message) : std::runtime_error(message)
{
    void *frames[48];
    int n = backtrace(frames, 48);
    // Frame 0 is this constructor; the caller is what matters.
    if (n > 1)
        stack_.assign(frames + 1, frames + n);
}

std::string ExceptionClassName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    // When demangling fails, the raw mangled name is returned instead; std::free releases the
    // buffer the demangler allocated.
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}
