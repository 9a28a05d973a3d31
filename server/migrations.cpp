// Migration 1: accounts, the coin ledger and the rules that keep the balance equal to its sum.
#include "migrations.h"

namespace quarro::server {

namespace {

// The balance of an account changes only through a ledger row: a row's trigger adds its amount, the
// CHECK on the account refuses a balance below zero (failing the whole transaction), and a direct
// change of the balance, or a change or removal of a ledger row, is refused by the database itself.
constexpr const char* migration1 = R"SQL(
CREATE TABLE account (
    id          bigserial PRIMARY KEY,
    device_key  text NOT NULL UNIQUE,
    user_id     text NOT NULL UNIQUE,
    hintcoin    bigint NOT NULL DEFAULT 0 CHECK (hintcoin >= 0 AND hintcoin <= 2147483647),
    created_at  timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE ledger (
    id          bigserial PRIMARY KEY,
    account_id  bigint NOT NULL REFERENCES account(id),
    amount      bigint NOT NULL CHECK (amount <> 0),
    reason      text NOT NULL CHECK (reason IN ('start', 'spend', 'purchase', 'achievement')),
    request_id  text,
    created_at  timestamptz NOT NULL DEFAULT now(),
    CHECK ((reason = 'spend') = (amount < 0)),
    UNIQUE (account_id, request_id)
);
CREATE INDEX ledger_account ON ledger(account_id);

CREATE FUNCTION ledger_apply() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE account SET hintcoin = hintcoin + NEW.amount WHERE id = NEW.account_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ledger row for an unknown account %', NEW.account_id;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER ledger_apply AFTER INSERT ON ledger FOR EACH ROW EXECUTE FUNCTION ledger_apply();

CREATE FUNCTION ledger_frozen() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'ledger rows are never changed or removed';
END $$;
CREATE TRIGGER ledger_frozen BEFORE UPDATE OR DELETE ON ledger FOR EACH ROW EXECUTE FUNCTION ledger_frozen();
CREATE TRIGGER ledger_not_truncated BEFORE TRUNCATE ON ledger FOR EACH STATEMENT EXECUTE FUNCTION ledger_frozen();

CREATE FUNCTION balance_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' AND NEW.hintcoin <> 0 THEN
        RAISE EXCEPTION 'an account starts at 0; its coins come from ledger rows';
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.hintcoin IS DISTINCT FROM OLD.hintcoin AND pg_trigger_depth() < 2 THEN
        RAISE EXCEPTION 'the balance changes only through the ledger';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER balance_guard BEFORE INSERT OR UPDATE ON account FOR EACH ROW EXECUTE FUNCTION balance_guard();

CREATE TABLE session (
    token_hash  text PRIMARY KEY,
    account_id  bigint NOT NULL REFERENCES account(id),
    expires_at  timestamptz NOT NULL
);
CREATE INDEX session_account ON session(account_id);

-- The first answer of every request that carried a request id; a replay gets it back.
CREATE TABLE applied_request (
    account_id  bigint NOT NULL REFERENCES account(id),
    request_id  text NOT NULL,
    status      integer NOT NULL,
    body        text NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, request_id)
);

-- One grant per store transaction, whoever sends the receipt.
CREATE TABLE purchase (
    transaction_id  text PRIMARY KEY,
    account_id      bigint NOT NULL REFERENCES account(id),
    product_id      text NOT NULL,
    ledger_id       bigint NOT NULL UNIQUE REFERENCES ledger(id),
    purchased_at    bigint NOT NULL,
    created_at      timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE event_log (
    id          bigserial PRIMARY KEY,
    account_id  bigint NOT NULL REFERENCES account(id),
    event_key   text NOT NULL,
    attributes  text NOT NULL,
    request_id  text,
    created_at  timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE achievement (
    account_id  bigint NOT NULL REFERENCES account(id),
    name        text NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, name)
);

-- Achievement and script messages; delivered_at is set once the device has acknowledged one.
CREATE TABLE message (
    id            bigserial PRIMARY KEY,
    account_id    bigint NOT NULL REFERENCES account(id),
    body          text NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT now(),
    delivered_at  timestamptz
);
CREATE INDEX message_waiting ON message(account_id, id) WHERE delivered_at IS NULL;
)SQL";

// Any number that does not collide with another program's lock on the same database.
constexpr const char* migrationLockKey = "715300";

} // namespace

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {1, "accounts, coin ledger, sessions, applied requests, purchases, events, achievements, messages",
         migration1},
    };
    return all;
}

std::string migrate(PgConnection& db) {
    try {
        db.must("SELECT pg_advisory_lock($1::bigint)", {migrationLockKey});
        struct Unlock {
            PgConnection& db;
            ~Unlock() {
                try {
                    db.run("SELECT pg_advisory_unlock($1::bigint)", {migrationLockKey});
                } catch (const PgFailure&) {
                }
            }
        } unlock{db};
        db.must("CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY, summary text NOT NULL, "
                "applied_at timestamptz NOT NULL DEFAULT now())");
        const int current = int(db.must("SELECT coalesce(max(version), 0) FROM schema_version").integer(0, 0));
        const int newest = migrations().back().version;
        if (current > newest)
            return "the database has schema version " + std::to_string(current) + ", newer than this server's " +
                   std::to_string(newest);
        for (const Migration& m : migrations()) {
            if (m.version <= current) continue;
            db.must("BEGIN");
            try {
                db.script(m.sql);
            } catch (const PgFailure& failure) {
                if (!failure.connectionLost) db.run("ROLLBACK");
                return "migration " + std::to_string(m.version) + " failed: " + failure.message;
            }
            db.must("INSERT INTO schema_version(version, summary) VALUES ($1, $2)",
                    {std::to_string(m.version), m.summary});
            db.must("COMMIT");
        }
        return "";
    } catch (const PgFailure& failure) {
        return failure.message;
    }
}

} // namespace quarro::server
