// The server's database schema, as numbered migrations applied in order at start.
#pragma once

#include "pg_connection.h"

#include <string>

namespace quarro::server {

struct Migration {
    int version;
    const char* summary;
    const char* sql;
};

// Every migration, oldest first.
const std::vector<Migration>& migrations();

// Brings the database to the newest version. Several servers starting at once take turns through an
// advisory lock; a database newer than this server knows is refused. Returns the error ("" when done).
std::string migrate(PgConnection& db);

} // namespace quarro::server
