/*
 * Keeps the process-wide SELECT parser debug switch in an atomic flag, read with relaxed ordering
 * because it only gates trace output.
 */
#include "database/parser/parserdebug.h"

#include "base/core/trace.h"

#include <atomic>

namespace {
std::atomic<bool> debugSwitch{false};
}

bool SelectParserDebug()
{
    return debugSwitch.load(std::memory_order_relaxed);
}

void SetSelectParserDebug(bool on)
{
    debugSwitch.store(on, std::memory_order_relaxed);
}

void ParserTraceRule(const char *label)
{
    if (SelectParserDebug())
        Trace(tlTrace, std::string("ParserSelect: ") + label);
}

void ParserTraceStep(const std::string &text)
{
    if (SelectParserDebug())
        Trace(tlTrace, text);
}
