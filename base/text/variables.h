#pragma once
#include <string>

class TObject;

// The process-wide table of named text variables (NAME=value, names upper-cased), read by
// ReplaceVariables as @NAME. Every routine here may be called from any thread.

// Sets or replaces a variable; the value is trimmed. A given object is attached to the entry
// (an earlier one is only dropped, not freed); without one the entry keeps what it had.
void SetVariable(const std::string &name, const std::string &value, TObject *obj = nullptr);
// The value, or the empty text for a name never set.
std::string GetVariable(const std::string &name);
// Text with each @NAME replaced by its value and each @FECHA_ACTUAL(day/month/year) by the date
// that ParseFecha computes from today, as "yyyy-mm-dd". The character that ends a name stays in
// the text. A second "@" inside a name raises EZvoError "Error de sintaxis en el variable ...".
std::string ReplaceVariables(const std::string &text);
// Frees every attached object and empties the table (also done when the process ends).
void ClearVariables();
