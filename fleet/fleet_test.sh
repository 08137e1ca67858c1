#!/usr/bin/env bash
# The metrics of fennowctl against the engines a site runs: promtool checks the text of
# `status --prom` and the file a watch leaves, Debian's node_exporter serves that file from its
# textfile folder, and a Prometheus server scraping the exporter with the site's rules and alerts
# answers a PromQL query with the store's figures, evaluates every rule without error and answers
# every query of the dashboard's panels with data; promtool tests the rules and the alerts on
# made-up series and checks the example prometheus.yml. Both servers listen on 127.0.0.1 on free
# ports and are stopped at the end.
# Usage: fleet/fleet_test.sh [FENNOWCTL] (the native build's by default). Exits non-zero on any
# failure.
set -uo pipefail
source "$(dirname "$0")/../tools/lib.sh"
ensure_packages prometheus prometheus-node-exporter curl
ctl=${1:-$FENNOW_ROOT/build/native/bin/fennowctl}
work=$(mktemp -d "${TMPDIR:-/tmp}/fennow-fleet.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A port nobody listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}


# Clean means exit 0 and no finding at all.
promtool_clean() {
  local findings
  findings=$(promtool check metrics <"$1" 2>&1) && [ -z "$findings" ] && return 0
  echo "$findings"
  return 1
}

# Says nothing unless the command fails.
quiet() { "$@" >"$work/said" 2>&1 || { cat "$work/said"; return 1; }; }

fleet=$(cd "$(dirname "$0")" && pwd)
check "promtool check rules: the site's rules and alerts" \
  quiet promtool check rules "$fleet/fennow.rules.yml" "$fleet/fennow.alerts.yml"
check "promtool test rules: sums by model and a day's increase over a drive swap" \
  quiet promtool test rules "$fleet/fennow.rules_test.yml"
check "promtool test rules: each alert fires when it should, and only then" \
  quiet promtool test rules "$fleet/fennow.alerts_test.yml"
check "promtool check config: the example prometheus.yml" quiet promtool check config "$fleet/prometheus.yml"

mkdir -p "$work/drives" "$work/textfile"
printf '%s\n' '[E]' 'Type=cdrom' 'Vendor=KIVO' 'Product=QOR-T407H7' 'Counter=5000,5060,5120,5180' \
  '[G]' 'Type=cdrom' 'Vendor=KIVO' 'Product=MTX-51N4R' 'Counter=100,fail,130,190' >"$work/drives/SimDrives.ini"
store=$work/Fennow.ini

# A watch of four cycles, 0.3 s apart, stopped after the fourth.
"$ctl" watch --interval 0.005 --textfile "$work/textfile" --store "$store" \
  --simulate "$work/drives" >"$work/watch.log" 2>&1 &
watch=$!
pids+=("$watch")
four_cycles() { [ "$(grep -c 'Wh added' "$work/watch.log")" -ge 4 ]; }
check "the watch runs four cycles" wait_for 20 four_cycles
kill -TERM "$watch"
wait "$watch"
check "the watch ends 0 on SIGTERM" test $? -eq 0
check "the watch left fennow.prom and nothing else" \
  test "$(ls -A "$work/textfile")" = fennow.prom
check "promtool check metrics: the watch's file" promtool_clean "$work/textfile/fennow.prom"

"$ctl" status --prom --store "$store" --simulate "$work/drives" >"$work/status.prom"
check "status --prom ends 0" test $? -eq 0
check "promtool check metrics: status --prom" promtool_clean "$work/status.prom"
check "status --prom: LF, no byte-order mark, a final newline" python3 -c '
import sys
b = open(sys.argv[1], "rb").read()
sys.exit(b"\r" in b or b.startswith(b"\xef\xbb\xbf") or not b.endswith(b"\n"))' "$work/status.prom"

# The store's Wh over all models, times 3600, as status --json gives them.
expected=$("$ctl" status --json --store "$store" --simulate "$work/drives" | python3 -c '
import json, sys
print(round(sum(t["powerSavingWh"] for t in json.load(sys.stdin)["totals"]) * 3600))')
check "the store holds savings" test "$expected" -gt 0

exporter_port=$(free_port)
prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" \
  --collector.disable-defaults --collector.textfile \
  --collector.textfile.directory="$work/textfile" >"$work/exporter.log" 2>&1 &
pids+=($!)
scrape() { curl -fsS "http://127.0.0.1:$exporter_port/metrics" >"$work/scraped" 2>/dev/null; }
check "node_exporter answers" wait_for 15 scrape
check "node_exporter: node_textfile_scrape_error 0" grep -qx 'node_textfile_scrape_error 0' "$work/scraped"
for family in fennow_saved_energy_joules_total fennow_avoided_co2_grams_total \
  fennow_power_saving_seconds_total fennow_drive_info fennow_drive_read_status \
  fennow_last_cycle_timestamp_seconds; do
  check "node_exporter serves $family" grep -q "^$family[{ ]" "$work/scraped"
done

prometheus_port=$(free_port)
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $fleet/fennow.rules.yml
  - $fleet/fennow.alerts.yml
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:$exporter_port']
YAML
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
  --web.listen-address="127.0.0.1:$prometheus_port" >"$work/prometheus.log" 2>&1 &
pids+=($!)
query() {
  curl -fsS "http://127.0.0.1:$prometheus_port/api/v1/query" \
    --data-urlencode 'query=sum(fennow_saved_energy_joules_total)' 2>/dev/null |
    python3 -c 'import json, sys; r = json.load(sys.stdin)["data"]["result"]; print(r[0]["value"][1] if r else "")' 2>/dev/null
}
answered() { [ -n "$(query)" ]; }
check "Prometheus answers the query" wait_for 60 answered
answer=$(query)
check "sum(fennow_saved_energy_joules_total) = the store's Wh x 3600 ($expected): $answer" \
  test "$answer" = "$expected"

api() { curl -fsS "http://127.0.0.1:$prometheus_port/api/v1/$1" 2>/dev/null; }
# Every rule evaluated at least once, none in error.
rules_evaluated() {
  api rules | python3 -c '
import json, sys
rules = [r for g in json.load(sys.stdin)["data"]["groups"] for r in g["rules"]]
bad = [r["name"] + ": " + r.get("lastError", r["health"]) for r in rules if r["health"] != "ok"]
print("\n".join(bad))
sys.exit(not rules or bool(bad))' >"$work/rules"
}
check "Prometheus evaluates all the site's rules and alerts without error" wait_for 30 rules_evaluated ||
  cat "$work/rules"
# Each query of each panel, as Grafana would send it, until all give data (the daily increase
# needs two scrapes).
panels_answer() {
  python3 - "$fleet/fennow.dashboard.json" "http://127.0.0.1:$prometheus_port/api/v1/query" >"$work/panels" <<'PY'
import json, sys, urllib.parse, urllib.request
dashboard = json.load(open(sys.argv[1]))
panels = dashboard["panels"]
failures = []
if len({p["id"] for p in panels}) != len(panels):
    failures.append("two panels share an id")
for panel in panels:
    if not panel.get("targets"):
        failures.append(f"{panel['title']}: no query")
    for target in panel.get("targets", []):
        url = sys.argv[2] + "?" + urllib.parse.urlencode({"query": target["expr"]})
        try:
            answer = json.load(urllib.request.urlopen(url, timeout=10))
        except Exception as e:
            failures.append(f"{panel['title']}: {target['expr']}: {e}")
            continue
        if answer.get("status") != "success":
            failures.append(f"{panel['title']}: {target['expr']}: {answer.get('error')}")
        elif not answer["data"]["result"]:
            failures.append(f"{panel['title']}: {target['expr']}: no data")
print("\n".join(failures))
sys.exit(bool(failures))
PY
}
check "the dashboard: every panel's query answers with data" wait_for 30 panels_answer || cat "$work/panels"

[ $failed -eq 0 ] || { echo "--- the watch:"; cat "$work/watch.log"; echo "--- Prometheus:"; tail -5 "$work/prometheus.log"; }
echo "fleet: $( [ $failed -eq 0 ] && echo passed || echo FAILED)"
exit $failed
