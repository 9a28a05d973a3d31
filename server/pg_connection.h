// One libpq connection to the server's PostgreSQL database, with parameterised statements only.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarro::server {

// A statement's result. `ok()` is false on any error; `sqlState()` then says which ("23514" ...).
class PgResult {
  public:
    explicit PgResult(PGresult* result) : result_(result, &PQclear) {}
    bool ok() const;
    int rows() const { return result_ ? PQntuples(result_.get()) : 0; }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string text(int row, int column) const;
    long long integer(int row, int column) const;
    std::string sqlState() const;
    std::string error() const;

  private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// Thrown when the database cannot be reached or a statement fails outside the cases a caller handles;
// the request it belongs to is answered "backend unavailable" and nothing is committed.
struct PgFailure {
    std::string message;
    bool connectionLost = false;
};

class PgConnection {
  public:
    explicit PgConnection(std::string conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects, or reconnects after the server went away. False with `error()` when it cannot.
    bool ensure();
    bool connected() const;
    std::string error() const;

    // Runs one statement with its parameters sent apart from the text. A result that is an error is
    // returned for the caller to look at, except a lost connection, which throws PgFailure. Each text is
    // prepared on its first use on a connection, and only executed from then on.
    PgResult run(const char* sql, const std::vector<std::optional<std::string>>& params = {});
    // Runs several statements without parameters (a migration); any error throws PgFailure.
    void script(const char* sql);
    // As run(), but any error throws PgFailure.
    PgResult must(const char* sql, const std::vector<std::optional<std::string>>& params = {});

  private:
    // Throws PgFailure when `result` shows the connection lost.
    void checkConnection(const PgResult& result);

    std::string conninfo_;
    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_; // statement text -> its name on this connection
};

} // namespace quarro::server
