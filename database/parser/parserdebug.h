#pragma once
#include <string>

// The SELECT parser's debug switch: when on, reductions and field resolution trace their
// steps at tlTrace. It is off; only a developer hunting a grammar fault turns it on.
bool SelectParserDebug();
void SetSelectParserDebug(bool on);
// Traces "ParserSelect: " + Label when the switch is on.
void ParserTraceRule(const char *label);
// Traces Text when the switch is on.
void ParserTraceStep(const std::string &text);
