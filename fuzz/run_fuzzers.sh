#!/usr/bin/env bash
# Runs every libFuzzer target of build/fuzz: first over its regression inputs (the committed seeds and
# the large ones made here, each run once), then fuzzing for SECONDS from a corpus of the shipped assets
# and the test fixtures, all targets at once. Exits non-zero when any target finds anything.
#   fuzz/run_fuzzers.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
targets=(fuzz_json fuzz_content_files fuzz_board fuzz_input_script fuzz_clip)

rm -rf "$out/corpus" "$out/regressions" "$out/findings" "$out/logs"
mkdir -p "$out/findings" "$out/logs"
for t in "${targets[@]}"; do mkdir -p "$out/corpus/$t" "$out/regressions/$t"; cp fuzz/seeds/"$t"/* "$out/regressions/$t/"; done

# Corpora: the files the game reads. The content reader's first byte picks the kind of file.
prefixed() { # BYTE FILE OUT
    { printf "\\$(printf '%03o' "$1")"; cat "$2"; } >"$3"
}
n=0
for f in assets/Levels/*.json tests/fixtures/rules/*.json tests/fixtures/*/Levels/*.json; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    cp "$f" "$out/corpus/fuzz_board/level-$n.json"
    cp "$f" "$out/corpus/fuzz_json/level-$n.json"
    prefixed 0 "$f" "$out/corpus/fuzz_content_files/level-$n"
done
for f in assets/Hints/*.json tests/fixtures/*/Hints/*.json; do
    [ -f "$f" ] || continue; n=$((n + 1)); prefixed 2 "$f" "$out/corpus/fuzz_content_files/hints-$n"
done
for f in assets/Languages/*.json tests/fixtures/*/Languages/*.json; do
    [ -f "$f" ] || continue; n=$((n + 1)); prefixed 3 "$f" "$out/corpus/fuzz_content_files/language-$n"
    cp "$f" "$out/corpus/fuzz_json/language-$n.json"
done
for f in assets/Backend/*.json tests/fixtures/services/*.json; do
    [ -f "$f" ] || continue; n=$((n + 1)); prefixed 4 "$f" "$out/corpus/fuzz_content_files/packages-$n"
done

# The clips: the first pages of each shipped clip (fuzzing reads at most 64 KB of an input).
for f in assets/Videos/*.ogv; do
    [ -f "$f" ] || continue; n=$((n + 1)); head -c 65536 "$f" >"$out/corpus/fuzz_clip/clip-$n.ogv"
done

# The large hostile inputs, made here rather than kept in the repository: a chain of 30,000 transfer
# pieces (it once overflowed the stack), a 3 MB unknown piece code (it once went whole into one log
# line), JSON nested far too deep and an input script of 200,000 lines.
awk 'BEGIN { n = 30000; printf "{\"level\":[{\"row\":[{\"id\":1,\"type\":\"o\",\"visible\":true}";
             for (i = 2; i <= n + 1; i++) printf ",{\"id\":%d,\"type\":\"t\",\"visible\":true,\"events\":[{\"type\":\"TRANSPORT\",\"target\":[%d]}]}", i, i + 1;
             printf ",{\"id\":%d,\"type\":\"f\",\"visible\":true}]}],\"players\":[{\"id\":1,\"type\":\"k\",\"visible\":true,\"startId\":1}]}\n#MOVES R", n + 2 }' \
    >"$out/regressions/fuzz_board/transfer_chain_30000.json"
{ printf '\000{"level":[{"row":[{"id":1,"type":"'; head -c 3000000 /dev/zero | tr '\0' 'x'; printf '"}]}]}'; } \
    >"$out/regressions/fuzz_content_files/huge_code"
{ head -c 200000 /dev/zero | tr '\0' '['; } >"$out/regressions/fuzz_json/too_deep.json"
awk 'BEGIN { for (i = 0; i < 200000; i++) print "tap 1 2" }' >"$out/regressions/fuzz_input_script/long.txt"

failed=0
for t in "${targets[@]}"; do
    if ! "$out/$t" -rss_limit_mb=4096 -timeout=60 "$out/regressions/$t"/* >"$out/logs/$t-regressions.log" 2>&1; then
        echo "FAIL $t: a regression input fails (see $out/logs/$t-regressions.log)"
        tail -n 30 "$out/logs/$t-regressions.log"
        failed=1
    fi
done

pids=()
for t in "${targets[@]}"; do
    "$out/$t" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$out/findings/$t-" "$out/corpus/$t" "$out/regressions/$t" \
        >"$out/logs/$t.log" 2>&1 &
    pids+=($!)
done
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz $t: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$out/logs/$t.log" | awk '{print $2}') runs, no finding"
    else
        echo "FAIL $t: a finding (see $out/logs/$t.log and $out/findings/)"
        tail -n 40 "$out/logs/$t.log"
        failed=1
    fi
done
exit $failed
