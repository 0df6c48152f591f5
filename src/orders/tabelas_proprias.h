#pragma once
// Quorvel's own tables, beside the back office's in the same database: what the features the
// back office has no column for keep (the products sold out, the course of each line). Named QV_..., created
// only when the owner turns them on ([extensions] own_tables), never an ALTER of a back-office table.
// QV_VERSAO holds one row with the version of the tables; each version has its migration, run once, in order.
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::orders {

// The version this build of Quorvel creates and reads.
inline constexpr int kVersaoTabelasProprias = 2;

// Every table of ours, newest last: what the README's DROP statements name.
std::vector<std::string> tabelasProprias();

// The version the database holds: 0 when our tables are not there. DbError when it cannot be read.
int versaoTabelasProprias(db::Connection& conn);

// Creates our tables, or migrates them to kVersaoTabelasProprias; answers the version found
// before. Two Quorvels installing at once on one database end with the same tables: a step a
// colleague took meanwhile is not taken again. DbError when the database refuses (no right to
// create tables, a newer version than this build knows is not an error: it is left as it is).
int instalaTabelasProprias(db::Connection& conn);

}  // namespace quorvel::orders
