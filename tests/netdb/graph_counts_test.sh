#!/usr/bin/env bash
# The counts that `netdb graph` draws are the library's answers: on a
# generated project, every network of the page and of the summary holds
# what the host calls give (GetStationOfZenringInformation and
# GetZenringTotalStationCount per Zenring network,
# GetStationOfCCLinkInformation and GetCCLinkTotalStationCount per CC-Link
# line, GetCpuIDInStationFromRlyUnitID per relay unit), asked here through
# netdb's own commands for them.
#
# Usage: graph_counts_test.sh NETDB MAKE_PROJECT WORKDIR CPUS
set -euo pipefail
netdb=$1 make_project=$2 work=$3 cpus=$4
command -v jq >/dev/null || { echo "skipped: jq is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work/project"
"$make_project" "$work/project" "$cpus"
dir=$work/project
"$netdb" graph "$dir" -o "$work/page.html" >/dev/null
"$netdb" graph "$dir" >"$work/summary.dot"
sed -n 's|^<script type="application/json" id="netdb-data">\(.*\)</script>$|\1|p' "$work/page.html" >"$work/data.json"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

[ "$(jq '.networks | length' "$work/data.json")" -gt 0 ] || fail "the page holds no network"
while read -r kind key asked total stations; do
    listed=$("$netdb" "$kind" "$dir" stations "$asked" --json | jq -c '[.[] | [."CPU ID", ."UNIT ID"]]')
    [ "$listed" = "$stations" ] || fail "$kind $key: the page lists $stations, the library $listed"
    answer=$("$netdb" "$kind" "$dir" total "$asked" --json | jq '.total')
    [ "$answer" = "$total" ] || fail "$kind $key: the page's total is $total, the library's $answer"
    count=$(jq 'length' <<<"$stations")
    if [ "$kind" = zenring ]; then
        label="Zenring network $key\\n$count station$([ "$count" -eq 1 ] || echo s) listed, total $total"
    else
        label="$((count - 1)) station$([ "$((count - 1))" -eq 1 ] || echo s) behind it, total $total"
    fi
    grep -qF "$label" "$work/summary.dot" || fail "$kind $key: the summary lacks '$label'"
done < <(jq -r '.networks[] | "\(.kind) \(.key) \(.asked) \(.total) \(.stations | tostring)"' "$work/data.json")

while read -r unit relayedCpus; do
    answer=$("$netdb" relay "$dir" "$unit" --json | jq -c '[.[]."CPU ID"]')
    [ "$answer" = "$relayedCpus" ] || fail "unit $unit: the page relays $relayedCpus, the library $answer"
done < <(jq -r '.relayed[] | "\(.[0]) \(.[1] | tostring)"' "$work/data.json")

checked=$(jq '(.networks | length) + (.relayed | length)' "$work/data.json")
[ "$failures" -eq 0 ] || { echo "$failures of $checked answers differ"; exit 1; }
echo "ok: $checked answers of $cpus CPUs agree with the library"
