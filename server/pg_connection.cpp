// libpq calls behind PgConnection and PgResult.
#include "pg_connection.h"

#include "request_timing.h"

#include <cstdlib>

namespace quarro::server {

namespace {

// libpq prints notices to stderr by default, and migrate's CREATE TABLE IF NOT EXISTS raises one
// whenever the table is already there.
void ignoreNotice(void*, const char*) {}

} // namespace

bool PgResult::ok() const {
    if (!result_) return false;
    const auto status = PQresultStatus(result_.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string PgResult::text(int row, int column) const {
    const char* v = PQgetvalue(result_.get(), row, column);
    return v ? std::string(v) : std::string();
}

// The row must exist; a NULL reads as 0, since libpq gives it as empty text.
long long PgResult::integer(int row, int column) const {
    return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

std::string PgResult::sqlState() const {
    if (!result_) return "";
    const char* state = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
    return state ? state : "";
}

std::string PgResult::error() const {
    if (!result_) return "no result";
    // The primary message only: the detail lines can quote the values of a row.
    const char* message = PQresultErrorField(result_.get(), PG_DIAG_MESSAGE_PRIMARY);
    std::string out = message ? message : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

PgConnection::PgConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

bool PgConnection::connected() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

// The status is what libpq last knew, with no round trip, so a dead server shows only when a
// statement fails. On a reconnect the old session's prepared names, open transaction and advisory
// locks are gone, which is why prepared_ is emptied. A handle that failed to connect is kept for
// error() to read.
bool PgConnection::ensure() {
    if (connected()) return true;
    if (conn_) PQfinish(conn_);
    prepared_.clear();
    conn_ = PQconnectdb(conninfo_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    return true;
}

std::string PgConnection::error() const {
    if (!conn_) return "not connected";
    std::string out = PQerrorMessage(conn_);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

void PgConnection::checkConnection(const PgResult& result) {
    if (!result.ok() && PQstatus(conn_) != CONNECTION_OK)
        throw PgFailure{"the database connection was lost: " + error(), true};
    // Class 08 is a connection failure; 57P01-57P03 an administrator or crash shutdown.
    const std::string state = result.sqlState();
    // Here the server gave the reason itself, and the socket may still look open. "57P01" matches,
    // while "57014", a cancelled query, stays an ordinary error for the caller.
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
        throw PgFailure{"the database connection was lost: " + result.error(), true};
}

PgResult PgConnection::run(const char* sql, const std::vector<std::optional<std::string>>& params) {
    if (!ensure()) throw PgFailure{"cannot reach the database: " + error(), true};
    // Looked up after ensure(), which may have emptied the map. With two texts already prepared, a
    // third becomes "q3" and costs two round trips now and one afterwards; a text that fails to
    // prepare is not stored, so its name is free again.
    auto statement = prepared_.find(sql);
    if (statement == prepared_.end()) {
        const std::string name = "q" + std::to_string(prepared_.size() + 1);
        ++RequestTiming::current().roundTrips;
        PgResult made(PQprepare(conn_, name.c_str(), sql, int(params.size()), nullptr));
        checkConnection(made);
        if (!made.ok()) return made;
        statement = prepared_.emplace(sql, name).first;
    }
    // These pointers lead into params, which outlives the call; an empty optional becomes SQL
    // NULL, while an empty string stays text.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    ++RequestTiming::current().roundTrips;
    PgResult result(PQexecPrepared(conn_, statement->second.c_str(), int(values.size()), values.data(), nullptr,
                                   nullptr, 0));
    checkConnection(result);
    return result;
}

void PgConnection::script(const char* sql) {
    if (!ensure()) throw PgFailure{"cannot reach the database: " + error(), true};
    ++RequestTiming::current().roundTrips;
    PgResult result(PQexec(conn_, sql));
    // migrate reads this flag to decide whether a ROLLBACK can still be sent.
    if (!result.ok()) throw PgFailure{result.error(), PQstatus(conn_) != CONNECTION_OK};
}

PgResult PgConnection::must(const char* sql, const std::vector<std::optional<std::string>>& params) {
    PgResult result = run(sql, params);
    // The flag is false because run() has already thrown if the connection was lost.
    if (!result.ok()) throw PgFailure{result.error(), false};
    return result;
}

} // namespace quarro::server
