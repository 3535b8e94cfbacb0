#!/usr/bin/env bash
# End-to-end tests of the netdb command, through the built tool only.
# Usage: netdb_test.sh NETDB FIXTURES CASE
set -u

NETDB=$1
FIXTURES=$2
CASE=$3
SMALL="$FIXTURES/small-project.json"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/netdb-test-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILED=0

fail() { echo "FAIL: $*" >&2; FAILED=1; }

# run ARGS...: runs the tool; sets RC, OUT, ERR.
run() {
    "$NETDB" "$@" >"$WORK/out" 2>"$WORK/err"
    RC=$?
    OUT=$(<"$WORK/out")
    ERR=$(<"$WORK/err")
}

# Like run, with standard input from the first argument (a string).
run_stdin() {
    local input=$1
    shift
    printf '%s\n' "$input" | "$NETDB" "$@" >"$WORK/out" 2>"$WORK/err"
    RC=$?
    OUT=$(<"$WORK/out")
    ERR=$(<"$WORK/err")
}

expect_rc() { [ "$RC" -eq "$1" ] || fail "netdb ${*:2}: exit $RC, expected $1; stderr: $ERR"; }
expect_out() { [ "$OUT" == "$1" ] || fail "$2: output was"$'\n'"$OUT"$'\n'"expected"$'\n'"$1"; }
expect_out_has() { grep -qF -- "$1" <<<"$OUT" || fail "$2: output lacks '$1':"$'\n'"$OUT"; }
expect_err_has() { grep -qF -- "$1" <<<"$ERR" || fail "$2: stderr lacks '$1':"$'\n'"$ERR"; }

# Sets PROJECT to a new folder loaded with the small fixture.
small_project() {
    PROJECT="$WORK/$1"
    mkdir -p "$PROJECT"
    run import "$PROJECT" "$SMALL"
    expect_rc 0 import "$PROJECT"
}

case_roundtrip() {
    # create and import make the folder when it is missing.
    run create "$WORK/a"
    expect_rc 0 create
    expect_out "created $WORK/a/NetworkInformation.mdb" create

    run import "$WORK/a" "$SMALL"
    expect_rc 0 import
    expect_out "imported 16 rows into $WORK/a/NetworkInformation.mdb" import

    run export "$WORK/a" "$WORK/a.json"
    expect_rc 0 export
    cmp -s "$SMALL" "$WORK/a.json" || fail "export differs from the imported file: $(diff "$SMALL" "$WORK/a.json")"

    # Into a folder without a database: import creates it.
    run import "$WORK/b" "$WORK/a.json"
    expect_rc 0 import into empty folder
    expect_out_has "created $WORK/b/NetworkInformation.mdb" import into empty folder
    run export "$WORK/b"
    expect_rc 0 export to stdout
    [ "$OUT" == "$(cat "$SMALL")" ] || fail "second round trip differs"

    # Import appends rows; the counters and host are set from the file.
    run newid "$WORK/b" cpu 10
    run import "$WORK/b" "$SMALL"
    expect_rc 0 import appends
    run show "$WORK/b" Station --json
    [ "$(grep -c '"CPU ID"' <<<"$OUT")" -eq 8 ] || fail "a second import should double the stations"
    run newid "$WORK/b" cpu
    expect_out "5" "counter set from the file"
}

case_commands() {
    small_project p
    local dir=$PROJECT

    run tables "$dir"
    expect_rc 0 tables
    expect_out_has "Station  4 rows" tables
    expect_out_has "File  2 rows" tables
    expect_out_has "ID Master  1 row" tables
    expect_out_has "Overlap  (no record type" tables
    expect_out_has "$(printf '  %-26s  %-7s  %3s' "Cpu Type Name" Text 20)" tables
    expect_out_has "$(printf '  %-26s  %-7s  %3s' "IP Address" Text 100)" tables
    expect_out_has "$(printf '  %-26s  %-7s  %3s' "Password" Boolean 1)" tables

    run show "$dir" Unit --cpu 1
    expect_rc 0 show
    expect_out "$(cat <<'T'
UNIT ID  CPU ID  Link Type  Station Type  Head IO Number  Network Number  Group Number  Station Number  Unit Number  Multi CPU Number  Topology  Limit  All Station Number  Route Relay NW Number  Route Relay ST Number
-------  ------  ---------  ------------  --------------  --------------  ------------  --------------  -----------  ----------------  --------  -----  ------------------  ---------------------  ---------------------
      1       1          0             1               0               1             0               1            0                 0         0      0                   2                     -1                     -1
      2       1          1             9              32              -1             0               0            1                 0         0      0                   2                     -1                     -1
T
)" "show Unit --cpu 1"

    run show "$dir" file --csv
    expect_rc 0 show csv
    expect_out "$(printf '%s\r\n' 'DRIVE ID,File Type,File Name,Password,Last Time,Last Day,File Size,File Title' \
        '1,1,MAIN,1,-32768,32767,18432,"Main, ""line"" program"' '1,2,PARAM,0,1200,300,2048,Größe €')" "show File --csv"

    run show "$dir" "id master" --json
    expect_out "$(printf '[\n  {\n    "CPU ID": 5,\n    "UNIT ID": 6,\n    "DRIVE ID": 2\n  }\n]')" "show ID Master --json"

    run host "$dir"
    expect_out "1" "host"
    run host "$dir" 2
    expect_out "2" "host 2"

    run newid "$dir" unit
    expect_out "6" "newid unit"
    run newid "$dir" unit 3
    expect_out "6" "newid unit 3"
    run newid "$dir" unit
    expect_out "9" "newid after reserving 3"

    run set "$dir" limit 2 1
    expect_rc 0 set limit
    expect_out "Limit = 1 on unit 2" "set limit"
    run cclink "$dir" units 1
    expect_rc 0 cclink units with the unit limited
    [ "$(wc -l <<<"$OUT")" -eq 2 ] || fail "a limited unit must leave the CC-Link check: $OUT"
    run set "$dir" limit -1 0
    expect_out "Limit = 0 on every unit" "set limit -1"
    run set "$dir" total 3 5
    expect_out "All Station Number = 5 on unit 3" "set total"
    run set "$dir" relay 4 2
    expect_out "Relay UNIT ID = 2 on CPU 4" "set relay"
    run set "$dir" limit 99 1
    expect_rc 1 set on a missing unit
    expect_err_has "SetDataToLimitInUnit failed with status 3021: No current record." set missing

    run relay "$dir" 2
    expect_out "$(printf 'CPU ID  Cpu Type Name\n------  -------------\n     3  VX-R10\n     4  VX-R10')" relay
    run clones "$dir" 3
    expect_out "$(printf 'CPU ID  Cpu Type Name\n------  -------------\n     3  VX-R10\n     4  VX-R10')" clones
    run clones "$dir" 1
    expect_out "$(printf 'CPU ID  Cpu Type Name\n------  -------------\n     1  VX-500')" "clones of a unique type"

    run cclink "$dir" units 1
    expect_out_has "      2       1          1             9" "cclink units"
    run cclink "$dir" total 2
    expect_out "2" "cclink total"
    run cclink "$dir" total 1
    expect_out "unit 1 is not a CC-Link unit" "cclink total of a Zenring unit"
    run cclink "$dir" stations 2
    expect_out "$(cat <<'T'
CPU ID  Cpu Type Name  Cnct Station Number  UNIT ID  Link Type  Network Number  Station Number
------  -------------  -------------------  -------  ---------  --------------  --------------
     1  VX-500                           0        2          1              -1               0
     3  VX-R10                           1        4          1              -1               1
     4  VX-R10                           2        5          1              -1               2
T
)" "cclink stations"

    run zenring "$dir" units 2
    expect_out_has "      3       2          0" "zenring units"
    run zenring "$dir" total 3
    expect_out "2" "zenring total"
    run zenring "$dir" stations 3
    expect_out "$(cat <<'T'
CPU ID  Cpu Type Name  Cnct Station Number  UNIT ID  Link Type  Network Number  Station Number
------  -------------  -------------------  -------  ---------  --------------  --------------
     1  VX-500                           0        1          0               1               1
     2  VX-300                           0        3          0               1               2
T
)" "zenring stations"

    run clear "$dir" Unit --cpu 4
    expect_out "cleared Unit with CPU ID 4" clear
    run show "$dir" Unit --cpu 4
    [ "$(wc -l <<<"$OUT")" -eq 2 ] || fail "clear --cpu 4 left units: $OUT"
    run clear "$dir" Host
    run host "$dir"
    expect_out "-1" "host after clearing Host"

    mkdir -p "$WORK/copy"
    run exists "$dir"
    expect_out "yes" exists
    run exists "$dir" "$WORK/copy"
    expect_out "no" "exists in an empty folder"
    run check "$WORK/copy"
    expect_rc 1 check of an empty folder
    expect_err_has "CheckDataBase failed with status 1" check absent
    run download "$dir" "$WORK/copy"
    expect_rc 0 download
    run check "$WORK/copy"
    expect_rc 0 check
    expect_out "sound" check
    mkdir -p "$WORK/bad"
    : >"$WORK/bad/NetworkInformation.mdb"
    run check "$WORK/bad"
    expect_rc 1 check of an empty file
    expect_out_has "not sound" check empty file

    run export "$dir" "$WORK/before.json"
    run clear "$dir" Station
    run upload "$dir" "$WORK/copy"
    expect_rc 0 upload
    run export "$dir" "$WORK/after.json"
    cmp -s "$WORK/before.json" "$WORK/after.json" || fail "upload did not bring the copy's rows back"
    run rebuild "$dir"
    expect_rc 0 rebuild
    expect_out "rebuilt $dir/NetworkInformation.mdb" rebuild
    run export "$dir" "$WORK/rebuilt.json"
    cmp -s "$WORK/before.json" "$WORK/rebuilt.json" || fail "rebuild changed the rows"
    [ ! -e "$dir/ShareDBTemp.mdb" ] || fail "rebuild left its temporary file"
}

case_password() {
    small_project pw
    local dir=$PROJECT
    run clear "$dir" "ID Master"
    expect_rc 1 clear without password
    expect_err_has "--password-stdin" clear without password
    run_stdin "not-the-password" clear "$dir" "ID Master" --password-stdin
    expect_rc 1 clear with a wrong password
    run newid "$dir" cpu
    expect_out "5" "counters kept after a refused clear"
    run_stdin "$VARNEL_SHAREDB_CLEAR_PASSWORD" clear "$dir" "ID Master" --password-stdin
    expect_rc 0 clear with the password
    ! grep -qF -- "$VARNEL_SHAREDB_CLEAR_PASSWORD" "$WORK/out" "$WORK/err" || fail "the password was echoed"
    run newid "$dir" drive
    expect_out "1" "counters reset"
    run clear "$dir" "ID Master" --password "$VARNEL_SHAREDB_CLEAR_PASSWORD"
    expect_rc 2 password as an argument
}

case_badinput() {
    small_project bad
    local dir=$PROJECT
    run export "$dir" "$WORK/before.json"

    # name|file contents|expected message
    local cases=(
        'malformed|{"Station": [ {"CPU ID": 1,, } ]}|not valid JSON'
        'not an object|[1]|the file must hold one object with an array per table'
        'too long|{"Station": [ {"CPU ID": 9}, {"CPU ID": 10, "Cpu Type Name": "ABCDEFGHIJKLMNOPQRST"} ]}|table "Station", row 2, field "Cpu Type Name": a text of 20 characters is longer than the field'"'"'s 19'
        'unknown table|{"Unit": [ {"UNIT ID": 9} ], "Stations": []}|table "Stations": no such table'
        'overlap|{"Overlap": []}|table "Overlap": this table has no record type'
        'unknown field|{"Unit": [ {"UNIT ID": 9, "Limits": 0} ]}|table "Unit", row 1, field "Limits": no such field'
        '32-bit range|{"Unit": [ {"UNIT ID": 2147483648} ]}|field "UNIT ID": 2147483648 is out of the 32-bit range'
        '16-bit range|{"Station": [ {"Cpu Series": -32769} ]}|field "Cpu Series": -32769 is out of the 16-bit range'
        'boolean|{"File": [ {"Password": 2} ]}|field "Password": a Boolean must be 0, 1, true or false'
        'float|{"Drive": [ {"DRIVE ID": 1.5} ]}|field "DRIVE ID": expected an integer'
        'text type|{"File": [ {"File Name": 7} ]}|field "File Name": expected a text'
        'code page|{"File": [ {"File Title": "✓"} ]}|outside code page 1252'
        'two hosts|{"Host": [ {"CPU ID": 1}, {"CPU ID": 2} ]}|table "Host": this table holds at most one row'
        'partial counters|{"ID Master": [ {"CPU ID": 1} ]}|field "UNIT ID": missing'
    )
    local entry name body message
    for entry in "${cases[@]}"; do
        IFS='|' read -r name body message <<<"$entry"
        printf '%s\n' "$body" >"$WORK/in.json"
        run import "$dir" "$WORK/in.json"
        expect_rc 1 "import ($name)"
        expect_err_has "$message" "import ($name)"
        expect_err_has "nothing was written" "import ($name)"
    done
    run export "$dir" "$WORK/after.json"
    cmp -s "$WORK/before.json" "$WORK/after.json" || fail "a refused import changed the database"

    # Output that cannot be written is a failure, not a success with nothing said.
    local command
    for command in "export $dir" "newid $dir cpu 1" "host $dir"; do
        # shellcheck disable=SC2086
        "$NETDB" $command >/dev/full 2>"$WORK/err"
        RC=$?
        ERR=$(<"$WORK/err")
        expect_rc 1 "$command > /dev/full"
        expect_err_has "cannot write standard output" "$command > /dev/full"
    done
}

# A Jet copy in a folder: checked (without a Host table it is not sound),
# uploaded (converted into a database of ours), never changed; a damaged one
# refused. Needs the Jet test files (VARNEL_JET_FIXTURES) and a Jet reader.
case_jet() {
    local jet="${VARNEL_JET_FIXTURES:-}/jet/testV1997.mdb"
    local bad="${VARNEL_JET_FIXTURES:-}/jet-bad/ver7.mdb"
    if [ ! -f "$jet" ] || [ ! -f "$bad" ] || [ "${VARNEL_JET_READER:-0}" != 1 ]; then
        echo "skipped: no Jet test files (VARNEL_JET_FIXTURES) or no Jet reader"
        exit 77
    fi
    small_project j
    local dir=$PROJECT
    mkdir -p "$WORK/jetcopy" "$WORK/badcopy"
    cp "$jet" "$WORK/jetcopy/NetworkInformation.mdb"
    cp "$bad" "$WORK/badcopy/NetworkInformation.mdb"
    run check "$WORK/jetcopy"
    expect_rc 1 check of a Jet copy without a Host table
    expect_out_has "not sound" check of a Jet copy
    run upload "$dir" "$WORK/badcopy"
    expect_rc 1 upload of a damaged Jet copy
    expect_err_has "status 3343" upload of a damaged Jet copy
    run show "$dir" Unit
    expect_rc 0 the share database after a refused upload
    run upload "$dir" "$WORK/jetcopy"
    expect_rc 0 upload of a Jet copy
    expect_out "uploaded $WORK/jetcopy/NetworkInformation.mdb to $dir/NetworkInformation.mdb" upload of a Jet copy
    cmp -s "$jet" "$WORK/jetcopy/NetworkInformation.mdb" || fail "the Jet copy was changed"
    if command -v sqlite3 >/dev/null; then
        [ "$(sqlite3 "$dir/NetworkInformation.mdb" 'SELECT count(*) FROM "Table1"')" = 2 ] ||
            fail "the uploaded Jet copy's rows are missing"
    fi
}

case_usage() {
    small_project u
    local dir=$PROJECT
    run frobnicate "$dir"
    expect_rc 2 unknown command
    expect_err_has "usage: netdb" unknown command
    run show "$dir" Stations
    expect_rc 2 unknown table
    expect_err_has 'unknown table "Stations"' unknown table
    expect_err_has "usage: netdb show DIR TABLE" unknown table
    run show "$dir" Overlap
    expect_rc 2 show Overlap
    run show "$dir" File --cpu 1
    expect_rc 2 filter on a column the table lacks
    run show "$dir" Unit --cpu 1 --unit 2
    expect_rc 2 two filters
    run relay "$dir" twelve
    expect_rc 2 non-numeric identifier
    run relay "$dir" 4294967296
    expect_rc 2 identifier beyond 32 bits
    run newid "$dir" station
    expect_rc 2 bad identifier kind
    run cclink "$dir" everything 1
    expect_rc 2 bad question
    run --help
    expect_rc 0 --help
    expect_out_has "Overlap" --help
    for cmd in create tables show export import host newid clear set relay clones cclink zenring exists check \
        upload download rebuild graph demo; do
        run "$cmd" --help
        expect_rc 0 "$cmd --help"
        expect_out_has "Usage:" "$cmd --help"
    done
    run create "$dir"
    expect_rc 1 create over an existing database
    expect_err_has "CreateShareDataBase failed with status 3204: Database already exists." create twice
    run tables "$WORK/nowhere"
    expect_rc 1 tables without a database
    expect_err_has "no share database in $WORK/nowhere" tables without a database
    mkdir -p "$WORK/empty"
    run rebuild "$WORK/empty"
    expect_rc 1 rebuild without a database
    expect_err_has "RemodelDataBase failed with status 1: no $WORK/empty/NetworkInformation.mdb" rebuild without a database
}

case_graph() {
    small_project g
    local dir=$PROJECT
    run graph "$dir"
    expect_rc 0 graph
    expect_out_has 'digraph network {' graph
    expect_out_has 'subgraph "cluster_net_1"' graph
    expect_out_has 'label="Zenring network 1"' graph
    expect_out_has '"cpu 1" [shape=box' graph
    expect_out_has 'subgraph "cluster_line_2"' "CC-Link line cluster"
    expect_out_has 'label="CC-Link line of unit 2"' "CC-Link line cluster"
    expect_out_has 'label="VX-500\nCPU 1 (host)", peripheries=2' graph
    expect_out_has '"cpu 1" -> "unit 2" [arrowhead=none, penwidth=2, color="#c8322d", style=dashed]' "CC-Link link"
    expect_out_has '"cpu 1" -> "unit 1" [arrowhead=none, penwidth=2, color="#1f6fb4", style=solid]' "Zenring link"
    expect_out_has '"unit 2" -> "cpu 3" [style=dotted' "relay link"
    run graph "$dir" -o "$WORK/net.dot"
    expect_rc 0 graph -o dot
    grep -qF 'digraph network' "$WORK/net.dot" || fail "graph -o x.dot wrote no DOT"
    run graph "$dir" -o "$WORK/net.txt"
    expect_rc 2 graph to an unknown format
    if command -v dot >/dev/null; then
        run graph "$dir" -o "$WORK/net.svg"
        expect_rc 0 graph -o svg
        grep -q '<svg' "$WORK/net.svg" || fail "graph -o x.svg wrote no SVG"
    fi
    PATH="$WORK/empty-path" run graph "$dir" -o "$WORK/nodot.svg"
    expect_rc 1 graph without dot
    expect_err_has "install graphviz (apt-get install graphviz)" graph without dot
}

case_demo() {
    run demo "$WORK/demo"
    expect_rc 0 demo
    expect_out_has "Sample project in $WORK/demo" demo
    expect_out_has "Host station: CPU 1" demo
    expect_out_has "  network 2: 2 stations in total" demo
    expect_out_has "    station 2: CPU 3 VX-300 (unit 5)" "demo: the spare CPU 4 is not listed"
    expect_out_has "    master: CPU 1 VX-500 (unit 2)" demo
    expect_out_has "    station 3: CPU 7 VX-R20 (unit 9)" demo
    expect_out_has "  CPU 1 VX-500: unit 10 left out (Limit 1)" demo
    expect_out_has "  CPU 3, 4 (VX-300)" "demo clones"
    expect_out_has "  CPU 5, 6 (VX-R10)" "demo clones"
    [ -s "$WORK/demo/network.dot" ] || fail "demo wrote no DOT"
    if command -v dot >/dev/null; then grep -q '<svg' "$WORK/demo/network.svg" || fail "demo wrote no SVG"; fi
    PATH="$WORK/empty-path" run demo "$WORK/demo2"
    expect_rc 0 demo without dot
    expect_out_has "install graphviz" demo without dot
    run demo "$WORK/demo"
    expect_rc 1 demo over an existing project
}

"case_$CASE"
exit $FAILED
