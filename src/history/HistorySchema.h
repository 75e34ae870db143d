#pragma once

#include <QSqlDatabase>

namespace kestrin::history {

// The database's layout, by version (SQLite's user_version): version 0 is an empty file, and
// each later version is reached from the one before by its own migration, so that a database
// any earlier version of the program left is brought up to date step by step.
namespace schema {

// The version this program writes.
constexpr int current = 4;

// The database's version; -1 where it cannot be read.
int version(QSqlDatabase& db);

// Brings the database from its version up to `target` (at most `current`), each step in a
// transaction of its own. False where a step fails; the database then stays at the last step
// that succeeded.
bool migrate(QSqlDatabase& db, int target = current);

}  // namespace schema

}  // namespace kestrin::history
