#!/usr/bin/env python3
"""Steady spends through the load balancer, and the check of every answered spend against the ledger.

  spend_load.py run URL OUT_FILE STOP_FILE [--devices 8] [--rate 25]
      each device logs in and spends 1 coin at a time (about RATE a second) until STOP_FILE exists; a
      spend that is not answered 200 is sent again with the same request id until it is. Writes one JSON
      line per answer or failure to OUT_FILE.
  spend_load.py check OUT_FILE EVENTS_FILE CONNINFO RUN_ID
      every spend answered 200 is in the ledger exactly once, no spend of the run is there unanswered,
      every balance equals its ledger, and the time without successful spends around each event.
"""
import http.client
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse


def device(url, run_id, number, out, lock, stop_file, rate):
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
            conn.request(method, path, json.dumps(body), headers)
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

    token, user = login()
    i = 0
    while not os.path.exists(stop_file):
        rid = f"{run_id}-{number}-{i}"
        i += 1
        tries = 0
        sent = time.time()
        while True:
            tries += 1
            status, data, retry_after = request(
                "POST", "/v1/events", {"eventKey": "coinsAdd", "attributes": {"amount": -1}, "requestId": rid}, token)
            now = time.time()
            if status == 200:
                write({"t": now, "sent": sent, "kind": "spend", "rid": rid, "user": user, "tries": tries, "body": data})
                break
            write({"t": now, "kind": "failure", "rid": rid, "status": status, "retryAfter": retry_after,
                   "body": data[:200]})
            if status == 401:
                token, user = login()
            elif status == 409:
                break
            time.sleep(0.1 if status in (0, 503) else 0.5)
        time.sleep(1.0 / rate)


def run(args):
    url, out_file, stop_file = args[:3]
    options = dict(zip(args[3::2], args[4::2]))
    devices = int(options.get("--devices", 8))
    rate = float(options.get("--rate", 25))
    run_id = options.get("--run", "load")
    lock = threading.Lock()
    with open(out_file, "a", buffering=1) as out:
        threads = [threading.Thread(target=device, args=(url, run_id, n, out, lock, stop_file, rate))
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
    failures = [r for r in records if r["kind"] != "spend"]
    answered = {r["rid"]: r for r in spends}
    problems = []
    if len(answered) != len(spends):
        problems.append(f"{len(spends) - len(answered)} request ids were answered 200 twice by the load itself")

    rows = psql(conninfo, f"SELECT request_id, count(*) FROM ledger WHERE reason = 'spend' "
                          f"AND request_id LIKE '{run_id}-%' GROUP BY request_id")
    in_ledger = {}
    for line in rows.splitlines():
        rid, count = line.split("\t")
        in_ledger[rid] = int(count)
    missing = [rid for rid in answered if rid not in in_ledger]
    twice = [rid for rid, n in in_ledger.items() if n != 1]
    unanswered = [rid for rid in in_ledger if rid not in answered]
    if missing:
        problems.append(f"{len(missing)} spends answered 200 are not in the ledger, e.g. {missing[:3]}")
    if twice:
        problems.append(f"{len(twice)} request ids are in the ledger more than once, e.g. {twice[:3]}")
    if unanswered:
        problems.append(f"{len(unanswered)} spends in the ledger were never answered 200, e.g. {unanswered[:3]}")
    retried = [r for r in spends if r["tries"] > 1]
    not_first = [r["rid"] for r in retried if json.loads(r["body"]) != {}]
    if not_first:
        problems.append(f"{len(not_first)} retried spends did not get the first answer, e.g. {not_first[:3]}")
    unequal = psql(conninfo, "SELECT count(*) FROM account a WHERE a.hintcoin <> "
                             "(SELECT coalesce(sum(amount), 0) FROM ledger l WHERE l.account_id = a.id)").strip()
    if unequal != "0":
        problems.append(f"{unequal} accounts have a balance other than the sum of their ledger")

    print(f"failover test: {len(spends)} spends answered 200, {len(retried)} of them after a retry with the "
          f"same request id, {len(failures)} answers other than 200 on the way; all {len(in_ledger)} in the "
          f"ledger once each" if not (missing or twice or unanswered) else "failover test: ledger problems")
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
