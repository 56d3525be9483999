/*
 * Owns the catalogue query, created with the user data and freed with it.
 */
#include "database/parser/selectparseruserdata.h"

#include "platform/firebird/ibsql.h"

TSelectParserUserData::TSelectParserUserData() : query_(std::make_unique<TIBSQL>()) {}

TSelectParserUserData::~TSelectParserUserData() = default;
