#!/usr/bin/env python3
"""Steady spends and purchases through the load balancer, and the check of every answer against the ledger.

  spend_load.py run URL OUT_FILE STOP_FILE --key KEY_FILE [--devices 8] [--rate 25] [--purchase-every 10]
      each device logs in and spends 1 coin at a time (about RATE a second) until STOP_FILE exists, and
      every PURCHASE_EVERY-th request redeems a coin package with a receipt of a new store transaction,
      signed with the key in KEY_FILE (the cluster's servers check receipts with it); a request that is
      not answered 200 is sent again with the same request id until it is. Writes one JSON line per
      answer or failure to OUT_FILE.
  spend_load.py check OUT_FILE EVENTS_FILE CONNINFO RUN_ID
      every spend answered 200 is in the ledger exactly once, every receipt answered 200 granted its
      package exactly once, to its device, nothing of the run is there unanswered, every retried request
      got its first answer, every balance equals its ledger, and the time without successful spends
      around each event.
"""
import hashlib
import hmac
import http.client
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse


def receipt_key(key_file):
    """The first line of the key file, as the server reads it."""
    with open(key_file, encoding="utf-8") as f:
        line = f.read().split("\n", 1)[0].rstrip("\r")
    if not line:
        raise SystemExit(f"spend_load.py: {key_file}: the receipt key (its first line) is empty")
    return line


def signed_receipt(key, product_id, transaction_id, purchased_at):
    """A receipt of the game's own store, signed as src/protocol/receipt.h describes."""
    message = f"{product_id}\n{transaction_id}\n{purchased_at}".encode()
    signature = hmac.new(key.encode(), message, hashlib.sha256).hexdigest()
    return json.dumps({"store": "quarro-local", "productId": product_id, "transactionId": transaction_id,
                       "purchasedAt": purchased_at, "signature": signature}, separators=(",", ":"))


def device(url, run_id, number, out, lock, stop_file, rate, key, purchase_every):
    parts = urllib.parse.urlsplit(url)
    conn = None

    def request(method, path, body, token=None):
        nonlocal conn
        if conn is None:
            conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        try:
            conn.request(method, path, None if body is None else json.dumps(body), headers)
            response = conn.getresponse()
            data = response.read().decode()
            if response.getheader("Connection", "").lower() == "close":
                conn.close()
                conn = None
            return response.status, data, response.getheader("Retry-After")
        except (OSError, http.client.HTTPException) as error:
            conn.close()
            conn = None
            return 0, str(error), None

    def write(record):
        with lock:
            out.write(json.dumps(record) + "\n")

    def login():
        while True:
            status, data, _ = request("POST", "/v1/auth/device", {"deviceId": f"{run_id}-device-{number}"})
            if status == 200:
                answer = json.loads(data)
                return answer["token"], answer["userId"]
            write({"t": time.time(), "kind": "login", "status": status})
            time.sleep(0.2)

    def package_set():
        # The server's own packages: the product each coin package's receipt must name, and its coins.
        while True:
            status, data, _ = request("GET", "/v1/properties/packages", None, token)
            if status == 200:
                packages = [json.loads(text) for text in json.loads(data)["property"].values()]
                return sorted(packages, key=lambda p: p["eventName"])
            write({"t": time.time(), "kind": "packages", "status": status})
            time.sleep(0.2)

    token, user = login()
    packages = package_set()
    i = 0
    while not os.path.exists(stop_file):
        rid = f"{run_id}-{number}-{i}"
        kind = "purchase" if purchase_every and i % purchase_every == purchase_every - 1 else "spend"
        if kind == "purchase":
            package = packages[(i // purchase_every) % len(packages)]
            transaction = f"{rid}-tx"
            body = {"eventKey": package["eventName"], "requestId": rid, "attributes": {
                "receipt": signed_receipt(key, package["id"], transaction, int(time.time()))}}
        else:
            body = {"eventKey": "coinsAdd", "attributes": {"amount": -1}, "requestId": rid}
        i += 1
        tries = 0
        sent = time.time()
        while True:
            tries += 1
            status, data, retry_after = request("POST", "/v1/events", body, token)
            now = time.time()
            if status == 200:
                record = {"t": now, "sent": sent, "kind": kind, "rid": rid, "user": user, "tries": tries, "body": data}
                if kind == "purchase":
                    record.update(transaction=transaction, amount=package["amount"])
                write(record)
                break
            write({"t": now, "kind": "failure", "of": kind, "rid": rid, "status": status, "retryAfter": retry_after,
                   "body": data[:200]})
            if status == 401:
                token, user = login()
            elif status == 409:
                # Refused for good (no coins left, or the receipt already used): the check counts it.
                write({"t": now, "kind": "refused", "of": kind, "rid": rid, "body": data[:200]})
                break
            time.sleep(0.1 if status in (0, 503) else 0.5)
        time.sleep(1.0 / rate)


def run(args):
    url, out_file, stop_file = args[:3]
    options = dict(zip(args[3::2], args[4::2]))
    devices = int(options.get("--devices", 8))
    rate = float(options.get("--rate", 25))
    run_id = options.get("--run", "load")
    purchase_every = int(options.get("--purchase-every", 10))
    if "--key" not in options:
        raise SystemExit("spend_load.py run: --key KEY_FILE is needed to sign the purchases' receipts")
    key = receipt_key(options["--key"])
    lock = threading.Lock()
    with open(out_file, "a", buffering=1) as out:
        threads = [threading.Thread(target=device,
                                    args=(url, run_id, n, out, lock, stop_file, rate, key, purchase_every))
                   for n in range(devices)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()


def psql(conninfo, sql):
    return subprocess.run(["psql", conninfo, "-tAF", "\t", "-c", sql], check=True, capture_output=True,
                          text=True).stdout


def check(args):
    out_file, events_file, conninfo, run_id = args
    records = [json.loads(line) for line in open(out_file) if line.strip()]
    events = [line.split(None, 2) for line in open(events_file) if line.strip()]
    spends = [r for r in records if r["kind"] == "spend"]
    purchases = [r for r in records if r["kind"] == "purchase"]
    failures = [r for r in records if r["kind"] not in ("spend", "purchase", "refused")]
    refused = [r for r in records if r["kind"] == "refused"]
    problems = []
    answered = {r["rid"]: r for r in spends}
    bought = {r["rid"]: r for r in purchases}
    if len(answered) + len(bought) != len(spends) + len(purchases):
        problems.append(f"{len(spends) + len(purchases) - len(answered) - len(bought)} request ids were answered "
                        f"200 twice by the load itself")
    if refused:
        problems.append(f"{len(refused)} requests were refused for good (409), e.g. {refused[0]}")
    if not purchases:
        problems.append("no purchase was answered 200")

    def ledger_rows(reason):
        rows = psql(conninfo, f"SELECT request_id, count(*) FROM ledger WHERE reason = '{reason}' "
                              f"AND request_id LIKE '{run_id}-%' GROUP BY request_id")
        return {rid: int(n) for rid, n in (line.split("\t") for line in rows.splitlines())}

    for what, mine, in_ledger in (("spends", answered, ledger_rows("spend")),
                                  ("purchases", bought, ledger_rows("purchase"))):
        missing = [rid for rid in mine if rid not in in_ledger]
        twice = [rid for rid, n in in_ledger.items() if n != 1]
        unanswered = [rid for rid in in_ledger if rid not in mine]
        if missing:
            problems.append(f"{len(missing)} {what} answered 200 are not in the ledger, e.g. {missing[:3]}")
        if twice:
            problems.append(f"{len(twice)} request ids of {what} are in the ledger more than once, e.g. {twice[:3]}")
        if unanswered:
            problems.append(f"{len(unanswered)} {what} in the ledger were never answered 200, e.g. {unanswered[:3]}")

    # Each receipt answered 200 granted its own package once, to the device that sent it, in the ledger row
    # of that request; and no receipt of the run was granted without an answer.
    # (A transaction id is the purchase table's key: it is there once or not at all.)
    grants = {}
    for line in psql(conninfo, f"SELECT p.transaction_id, l.request_id, l.amount, a.user_id FROM purchase p "
                               f"JOIN ledger l ON l.id = p.ledger_id JOIN account a ON a.id = p.account_id "
                               f"WHERE p.transaction_id LIKE '{run_id}-%'").splitlines():
        transaction, rid, amount, user = line.split("\t")
        grants[transaction] = (rid, int(amount), user)
    wrong = []
    for r in purchases:
        grant = grants.get(r["transaction"])
        if grant != (r["rid"], r["amount"], r["user"]):
            wrong.append((r["transaction"], grant))
    if wrong:
        problems.append(f"{len(wrong)} receipts answered 200 were not granted exactly once as sent, e.g. {wrong[:3]}")
    stray = set(grants) - {r["transaction"] for r in purchases}
    if stray:
        problems.append(f"{len(stray)} receipts were granted without an answer 200, e.g. {sorted(stray)[:3]}")

    retried = [r for r in spends + purchases if r["tries"] > 1]
    not_first = [r["rid"] for r in retried if json.loads(r["body"]) != {}]
    if not_first:
        problems.append(f"{len(not_first)} retried requests did not get the first answer, e.g. {not_first[:3]}")
    unequal = psql(conninfo, "SELECT count(*) FROM account a WHERE a.hintcoin <> "
                             "(SELECT coalesce(sum(amount), 0) FROM ledger l WHERE l.account_id = a.id)").strip()
    if unequal != "0":
        problems.append(f"{unequal} accounts have a balance other than the sum of their ledger")

    print(f"failover test: {len(spends)} spends and {len(purchases)} purchases answered 200, {len(retried)} of "
          f"them after a retry with the same request id, {len(failures)} answers other than 200 on the way; "
          f"each in the ledger once" + ("" if not problems else " (but see the problems below)"))
    times = sorted(r["t"] for r in spends)
    # Each event lasts until the next one starts: the longest time without a successful spend in it.
    for n, (when, what, *rest) in enumerate(events):
        start = float(when)
        end = float(events[n + 1][0]) if n + 1 < len(events) else (times[-1] if times else start)
        window = [start] + [t for t in times if start <= t <= end] + [end]
        gap = max(b - a for a, b in zip(window, window[1:]))
        failed = [r for r in failures if start <= r["t"] <= end]
        note = rest[0].strip() if rest else ""
        print(f"  {what:<16} longest time without a successful spend {gap:5.2f} s, "
              f"{len(failed)} answers other than 200 {note}")
        limit = {"kill-primary": 15.0}.get(what)
        if limit is not None and gap > limit:
            problems.append(f"{what}: {gap:.1f} s without a successful spend (at most {limit:.0f} s)")
        if what in ("kill-server", "rolling-restart") and failed:
            problems.append(f"{what}: {len(failed)} requests failed, e.g. {failed[0]}")
    for p in problems:
        print("failover test: FAILED: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in ("run", "check"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(run(sys.argv[2:]) or 0 if sys.argv[1] == "run" else check(sys.argv[2:]))
