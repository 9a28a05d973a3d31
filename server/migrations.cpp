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

// Migration 2: a spend, and an event that needs no durable answer, each in one statement, so that the
// request costs one round trip to the database and one commit. The spend checks its session itself (the
// server may know the token's account from an earlier request), keeps the rules of migration 1 (the
// ledger row's trigger moves the balance, the CHECK refuses a balance below zero) and the first answer of
// a request id as before; the server passes the refusal's body so that the answer's JSON is written in
// one place. Status 401 (with no body) says the session is not the account's unexpired one.
constexpr const char* migration2 = R"SQL(
CREATE FUNCTION spend_coins(p_token_hash text, p_account bigint, p_request text, p_amount bigint,
                            p_event_key text, p_attributes text, p_refused text,
                            OUT answer_status integer, OUT answer_body text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM 1 FROM session WHERE token_hash = p_token_hash AND account_id = p_account AND expires_at > now();
    IF NOT FOUND THEN
        answer_status := 401;
        RETURN;
    END IF;
    -- A concurrent twin waits here on the key until the first commits, then finds its answer.
    INSERT INTO applied_request(account_id, request_id, status, body) VALUES (p_account, p_request, 200, '{}')
        ON CONFLICT DO NOTHING;
    IF NOT FOUND THEN
        SELECT a.status, a.body INTO answer_status, answer_body FROM applied_request a
            WHERE a.account_id = p_account AND a.request_id = p_request;
        RETURN;
    END IF;
    BEGIN
        INSERT INTO ledger(account_id, amount, reason, request_id) VALUES (p_account, p_amount, 'spend', p_request);
    EXCEPTION WHEN check_violation THEN
        UPDATE applied_request SET status = 409, body = p_refused
            WHERE account_id = p_account AND request_id = p_request;
        answer_status := 409;
        answer_body := p_refused;
        RETURN;
    END;
    INSERT INTO event_log(account_id, event_key, attributes, request_id)
        VALUES (p_account, p_event_key, p_attributes, p_request);
    answer_status := 200;
    answer_body := '{}';
END $$;

-- An event that moves no coins and carries no request id: recorded without waiting for the disk's flush
-- (losing the last few in a crash of the database costs no player anything).
CREATE FUNCTION record_event(p_account bigint, p_event_key text, p_attributes text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('synchronous_commit', 'off', true);
    INSERT INTO event_log(account_id, event_key, attributes) VALUES (p_account, p_event_key, p_attributes);
END $$;
)SQL";

// Any number that does not collide with another program's lock on the same database.
constexpr const char* migrationLockKey = "715300";

} // namespace

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {1, "accounts, coin ledger, sessions, applied requests, purchases, events, achievements, messages",
         migration1},
        {2, "spends and plain events in one statement each", migration2},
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
