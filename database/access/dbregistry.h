#pragma once
#include "base/core/zvovariant.h"

#include <memory>
#include <string>

class TIBTransaction;

// Settings kept in the database by root, key and value name, through Z_REG_SET_VALOR,
// Z_REG_GET_VALOR and Z_REG_DEL_VALOR. Flags: 1 the current user's, 2 this station's
// (3 both, 0 shared by all). Key up to 254 bytes, ValueName up to 60, else "El parámetro es
// demasiado largo.". Each routine commits its work: with retaining when the caller's
// transaction was running, else it starts and commits one; after a failure it rolls back a
// transaction it started.

// Stores Value: small integer, integer, byte or boolean as an integer; single, double or
// currency as a double; a date as a timestamp; a string as text. Any other type raises
// "Error de conversión.".
void SetDBRegValue(int Flags, const std::string &Key, const std::string &ValueName, const TZvoVariant &Value,
                   const std::shared_ptr<TIBTransaction> &Transaction);
// True when the setting exists; Value then gets it (left as it was when the row holds no value).
bool GetDBRegValue(int Flags, const std::string &Key, const std::string &ValueName, TZvoVariant &Value,
                   const std::shared_ptr<TIBTransaction> &Transaction);
void DeleteDBRegValue(int Flags, const std::string &Key, const std::string &ValueName,
                      const std::shared_ptr<TIBTransaction> &Transaction);
