#pragma once
#include <memory>

class TIBDatabase;
class TStringList;

// Lists of the database's schema objects, each name as QuoteIdentifier(name, true) gives it.
// They run in the database's default transaction (started and rolled back again when it was
// not running) and raise "WRONG_PARAMETER" without a database or a list.

// User triggers, leaving out CHECK_, RDB$ and IBE$ ones; TriggerTables (optional) gets each
// "trigger=table" once, sorted.
void ListTriggers(const std::shared_ptr<TIBDatabase> &Database, TStringList *List, TStringList *TriggerTables);
// System or user tables, or views with Views.
void ListTables(const std::shared_ptr<TIBDatabase> &Database, TStringList *List, bool SystemTables, bool Views);
void ListProcedures(const std::shared_ptr<TIBDatabase> &Database, TStringList *List);
// Indices that back no constraint.
void ListIndices(const std::shared_ptr<TIBDatabase> &Database, TStringList *List);
// Primary and foreign keys as "table:constraint".
void ListConstraints(const std::shared_ptr<TIBDatabase> &Database, TStringList *List);
