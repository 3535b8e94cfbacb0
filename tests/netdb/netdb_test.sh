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
    expect_out "imported 19 rows into $WORK/a/NetworkInformation.mdb" import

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

    # A second import of the same rows is refused, naming the first row whose
    # identifier is stored, and writes nothing; --upsert replaces them,
    # --ignore-existing keeps them; the counters and host are set from the file.
    run newid "$WORK/b" cpu 10
    run import "$WORK/b" "$SMALL"
    expect_rc 3 import of stored rows
    expect_err_has 'table "Station", row 1, field "CPU ID": 1 is already stored' import of stored rows
    expect_err_has "nothing was written" import of stored rows
    run newid "$WORK/b" cpu
    expect_out "15" "a refused import leaves the counters"
    run import --dry-run --upsert "$WORK/b" "$SMALL"
    expect_rc 0 import --dry-run
    expect_out_has "Station      4                   4              4          0" import --dry-run
    expect_out_has "nothing was written (--dry-run)" import --dry-run
    run newid "$WORK/b" cpu
    expect_out "15" "a dry run writes nothing"
    run import --upsert "$WORK/b" "$SMALL"
    expect_out "imported 19 rows into $WORK/b/NetworkInformation.mdb, 17 in place of stored rows" import --upsert
    run import --ignore-existing "$WORK/b" "$SMALL"
    expect_out_has "17 left out (their identifiers are stored)" import --ignore-existing
    run export "$WORK/b"
    [ "$OUT" == "$(cat "$SMALL")" ] || fail "--upsert and --ignore-existing changed the project: $OUT"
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
    expect_out_has "Overlap  1 row  (no record type" tables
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

    # CSV lines end in LF, or with --crlf in CRLF (compared byte for byte).
    local csv_lines=('DRIVE ID,File Type,File Name,Password,Last Time,Last Day,File Size,File Title'
        '1,1,MAIN,1,-32768,32767,18432,"Main, ""line"" program"' '1,2,PARAM,0,1200,300,2048,Größe €')
    run show "$dir" file --csv
    expect_rc 0 show csv
    cmp -s "$WORK/out" <(printf '%s\n' "${csv_lines[@]}") || fail "show File --csv: $(od -c "$WORK/out" | head)"
    run show "$dir" file --csv --crlf
    expect_rc 0 show csv crlf
    cmp -s "$WORK/out" <(printf '%s\r\n' "${csv_lines[@]}") || fail "show File --csv --crlf: $(od -c "$WORK/out" | head)"
    run show "$dir" file --crlf
    expect_rc 2 --crlf without --csv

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
    expect_err_has "netdb: $dir/NetworkInformation.mdb: SetDataToLimitInUnit failed with status 3021: No current record" set missing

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
    expect_rc 1 cclink total of a Zenring unit
    expect_out "unit 1 is not a CC-Link unit" "cclink total of a Zenring unit"
    run cclink "$dir" stations 2
    expect_out "$(cat <<'T'
CPU ID  Cpu Type Name  Cnct Station Number  UNIT ID  Link Type  Network Number  Station Number
------  -------------  -------------------  -------  ---------  --------------  --------------
     1  VX-500                           0        2  CC-Link                -1               0
     3  VX-R10                           1        4  CC-Link                -1               1
     4  VX-R10                           2        5  CC-Link                -1               2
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
     1  VX-500                           0        1  Zenring                 1               1
     2  VX-300                           0        3  Zenring                 1               2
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
    expect_rc 1 exists in an empty folder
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
    expect_rc 5 check of an empty file
    expect_out_has "not sound: $WORK/bad/NetworkInformation.mdb: cannot open: status 3343" check empty file
    expect_out_has "not a share database" check empty file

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
        'too long|{"Station": [ {"CPU ID": 9}, {"CPU ID": 10, "Cpu Type Name": "ABCDEFGHIJKLMNOPQRST"} ]}|table "Station", row 2, field "Cpu Type Name": a text of 20 characters is longer than the 19 the field holds (its width 20'
        'duplicate key|{"Unit": [ {"UNIT ID": 9,\n "UNIT ID": 10} ]}|line 2: key "UNIT ID" is given twice in one object'
        'duplicate table|{"Unit": [],\n"Drive": [],\n "Unit": []}|line 3: table "Unit" is given twice'
        'two Host rows|{"Host": [ {"CPU ID": 1}, {"CPU ID": 2} ]}|table "Host": the table holds one row, the file gives 2'
        'unknown table|{"Unit": [ {"UNIT ID": 9} ], "Stations": []}|table "Stations": no such table'
        'unknown field|{"Unit": [ {"UNIT ID": 9, "Limits": 0} ]}|table "Unit", row 1, field "Limits": no such field'
        '32-bit range|{"Unit": [ {"UNIT ID": 2147483648} ]}|field "UNIT ID": 2147483648 is out of the 32-bit range'
        '16-bit range|{"Station": [ {"Cpu Series": -32769} ]}|field "Cpu Series": -32769 is out of the 16-bit range'
        'boolean|{"File": [ {"Password": 2} ]}|field "Password": a Boolean must be 0, 1, true, false or null'
        'float|{"Drive": [ {"DRIVE ID": 1.5} ]}|field "DRIVE ID": expected an integer'
        'text type|{"File": [ {"File Name": 7} ]}|field "File Name": expected a text'
        'code page|{"File": [ {"File Title": "✓"} ]}|outside code page 1252'
        'partial counters|{"ID Master": [ {"CPU ID": 1} ]}|field "UNIT ID": missing'
    )
    local entry name body message
    for entry in "${cases[@]}"; do
        IFS='|' read -r name body message <<<"$entry"
        printf '%b\n' "$body" >"$WORK/in.json"
        run import "$dir" "$WORK/in.json"
        expect_rc 3 "import ($name)"
        expect_err_has "$message" "import ($name)"
        expect_err_has "nothing was written" "import ($name)"
    done
    run export "$dir" "$WORK/after.json"
    cmp -s "$WORK/before.json" "$WORK/after.json" || fail "a refused import changed the database"

    # Output that cannot be written is a failure, not a success with nothing
    # said: 7 after a committed change (a script must not repeat it), else 6.
    local command code
    for command in "6 export $dir" "7 newid $dir cpu 1" "6 host $dir"; do
        code=${command%% *}
        command=${command#* }
        # shellcheck disable=SC2086
        "$NETDB" $command >/dev/full 2>"$WORK/err"
        RC=$?
        ERR=$(<"$WORK/err")
        expect_rc "$code" "$command > /dev/full"
        expect_err_has "cannot write standard output" "$command > /dev/full"
    done
}

# A Jet copy in a folder: checked (without a Host table it is not sound),
# uploaded (converted into a database of ours), never changed; a damaged one
# refused. Needs the Jet test files (VARNEL_JET_FIXTURES) and a Jet reader.
case_jet() {
    local jet="${VARNEL_JET_FIXTURES:-}/jet/testV1997.mdb"
    local bad="${VARNEL_JET_FIXTURES:-}/jet-bad/ver7.mdb"
    # A build without a Jet reader says so, and what to install.
    if [ -f "$jet" ] && [ "${VARNEL_JET_READER:-0}" != 1 ]; then
        mkdir -p "$WORK/jetonly"
        cp "$jet" "$WORK/jetonly/NetworkInformation.mdb"
        run show "$WORK/jetonly" Station
        expect_rc 5 show of a Jet file without a reader
        expect_err_has "this build reads no Jet files (it was built without libmdb" show without a reader
        exit $FAILED
    fi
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
    expect_rc 5 upload of a damaged Jet copy
    expect_err_has "status 3343" upload of a damaged Jet copy
    run show "$dir" Unit
    expect_rc 0 the share database after a refused upload
    # It lacks the share tables: refused, unless forced.
    run upload "$dir" "$WORK/jetcopy"
    expect_rc 5 upload of a Jet copy without the share tables
    expect_err_has "$WORK/jetcopy/NetworkInformation.mdb: not uploaded: it lacks the share tables \"Station\"" \
        upload of a Jet copy without the share tables
    run upload "$dir" "$WORK/jetcopy" --force
    expect_rc 0 upload of a Jet copy
    expect_out "uploaded $WORK/jetcopy/NetworkInformation.mdb to $dir/NetworkInformation.mdb" upload of a Jet copy
    cmp -s "$jet" "$WORK/jetcopy/NetworkInformation.mdb" || fail "the Jet copy was changed"
    if command -v sqlite3 >/dev/null; then
        [ "$(sqlite3 "$dir/NetworkInformation.mdb" 'SELECT count(*) FROM "Table1"')" = 2 ] ||
            fail "the uploaded Jet copy's rows are missing"
    fi
}

case_jetcopy() {
    if [ "${VARNEL_JET_READER:-0}" != 1 ]; then
        echo "skipped: no Jet reader"
        exit 77
    fi
    small_project k
    local dir=$PROJECT copy="$WORK/jetcopy/NetworkInformation.mdb"
    mkdir -p "$WORK/jetcopy"
    run download "$dir" "$WORK/jetcopy" --format jet3
    expect_rc 0 download --format jet3
    [ "$(head -c 19 "$copy" | tail -c 15)" = "Standard Jet DB" ] || fail "the jet3 copy is no Jet file"
    if command -v mdb-ver >/dev/null; then
        [ "$(mdb-ver "$copy")" = JET3 ] || fail "mdb-ver does not read the copy as JET3"
    fi
    run check "$WORK/jetcopy"
    expect_rc 0 check of the jet3 copy
    expect_out "sound" check of the jet3 copy
    # Back into a new share database: every row as it was.
    run create "$WORK/back"
    run upload "$WORK/back" "$WORK/jetcopy"
    expect_rc 0 upload of the jet3 copy
    run export "$WORK/back" "$WORK/back.json"
    cmp -s "$SMALL" "$WORK/back.json" || fail "the jet3 copy came back changed: $(diff "$SMALL" "$WORK/back.json")"
    # The default, and sqlite, write a database of ours over it.
    run download "$dir" "$WORK/jetcopy"
    expect_rc 0 download
    [ "$(head -c 15 "$copy")" = "SQLite format 3" ] || fail "the default copy is no SQLite file"
    run download "$dir" "$WORK/jetcopy" --format jet3
    run download "$dir" "$WORK/jetcopy" --format sqlite
    [ "$(head -c 15 "$copy")" = "SQLite format 3" ] || fail "the sqlite copy is no SQLite file"
    run download "$dir" "$WORK/jetcopy" --format jet4
    expect_rc 2 download --format jet4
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
    for cmd in create tables show export import host newid clear set relay clones cclink zenring exists check recover \
        upload download rebuild graph demo; do
        run "$cmd" --help
        expect_rc 0 "$cmd --help"
        expect_out_has "Usage:" "$cmd --help"
    done
    run create "$dir"
    expect_rc 1 create over an existing database
    expect_err_has "$dir/NetworkInformation.mdb: CreateShareDataBase failed with status 3204: Database already exists" create twice
    run tables "$WORK/nowhere"
    expect_rc 1 tables without a database
    expect_err_has "netdb: $WORK/nowhere/NetworkInformation.mdb: no share database there (netdb create $WORK/nowhere makes one)" tables without a database
    mkdir -p "$WORK/fifo"
    mkfifo "$WORK/fifo/NetworkInformation.mdb"
    run show "$WORK/fifo" Unit
    expect_rc 1 show of a FIFO
    expect_err_has "netdb: $WORK/fifo/NetworkInformation.mdb: is a FIFO, not a share database file" show of a FIFO
    mkdir -p "$WORK/empty"
    run rebuild "$WORK/empty"
    expect_rc 1 rebuild without a database
    expect_err_has "netdb: $WORK/empty/NetworkInformation.mdb: RemodelDataBase failed with status 1: no share database there" rebuild without a database
}

case_graph() {
    small_project g
    local dir=$PROJECT
    run graph "$dir"
    expect_rc 0 graph
    expect_out_has 'digraph network {' graph
    expect_out_has 'subgraph "cluster_net_1"' graph
    # The counts are the library's: GetStationOfZenringInformation and
    # GetZenringTotalStationCount, GetStationOfCCLinkInformation and
    # GetCCLinkTotalStationCount.
    expect_out_has 'label="Zenring network 1\n2 stations listed, total 2"' graph
    expect_out_has '"cpu 1" [shape=box' graph
    expect_out_has 'subgraph "cluster_line_2"' "CC-Link line cluster"
    expect_out_has 'label="CC-Link line of unit 2\n2 stations behind it, total ' "CC-Link line cluster"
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
    # The page needs no Graphviz; it is the whole project, never a part.
    PATH="$WORK/empty-path" run graph "$dir" -o "$WORK/net.html"
    expect_rc 0 graph -o html without dot
    grep -qF "script-src 'sha256-" "$WORK/net.html" || fail "graph -o x.html wrote no page with its policy"
    run graph "$dir" --network 1 -o "$WORK/net.html"
    expect_rc 2 graph -o html of one network
    expect_err_has "#zenring=N" graph -o html of one network

    # A large project: 256 CPUs on four networks of 64, the last 63 of each
    # relayed through the first one's unit. Drawn as a summary, with the
    # detail of one network or CPU on demand.
    local cpu stations="" units="" sep=""
    for cpu in $(seq 1 256); do
        local first=$(( (cpu - 1) / 64 * 64 + 1 ))
        local relay=$([ "$cpu" -eq "$first" ] && echo -1 || echo "$first")
        stations+="$sep{\"CPU ID\": $cpu, \"Cpu Type Name\": \"VX-R10\", \"Relay UNIT ID\": $relay}"
        units+="$sep{\"UNIT ID\": $cpu, \"CPU ID\": $cpu, \"Link Type\": 0, \"Network Number\": $(( (cpu - 1) / 64 + 1 )), \"Station Number\": $(( (cpu - 1) % 64 + 1 ))}"
        sep=","
    done
    printf '{"Station": [%s], "Unit": [%s]}\n' "$stations" "$units" >"$WORK/large.json"
    run import "$WORK/large" "$WORK/large.json"
    expect_rc 0 import of a large project
    run graph "$WORK/large"
    expect_rc 0 graph of a large project
    expect_out_has 'label="Summary of 256 CPUs and 256 units' "large summary"
    # No "Cnct" rows and no totals: the library lists no station of these
    # networks, and the summary says so rather than counting rows itself.
    expect_out_has '"net 2" [shape=box, style=rounded, color="#1f6fb4", label="Zenring network 2\n0 stations listed, total not recorded"]' \
        "large summary"
    expect_out_has 'label="listed on no network\n256 CPUs"' "large summary"
    ! grep -qF '"cpu 1"' <<<"$OUT" || fail "the summary draws single CPUs"
    run graph "$WORK/large" --network 2
    expect_rc 0 graph --network
    [ "$(grep -c '^    "cpu [0-9]*" \[shape=box' <<<"$OUT")" -eq 64 ] || fail "graph --network 2 draws not its 64 CPUs"
    expect_out_has '"unit 65" -> "cpu 66" [style=dotted' "graph --network 2"
    run graph "$WORK/large" --cpu 66
    expect_rc 0 graph --cpu
    expect_out_has '"unit 65" -> "cpu 66"' "graph --cpu 66: the unit it is relayed through"
    [ "$(grep -c '\[shape=box' <<<"$OUT")" -eq 2 ] || fail "graph --cpu 66 draws more than CPU 66 and CPU 65: $OUT"
    run graph "$WORK/large" --full
    [ "$(grep -c '\[shape=box' <<<"$OUT")" -eq 256 ] || fail "graph --full draws not every CPU"
    run graph "$WORK/large" --network 9
    expect_rc 1 graph of a missing network
    expect_err_has "no unit is on network 9" graph of a missing network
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

# Every query command's --json is one JSON document; exit codes carry the
# answer of exists and check; DIR may be the database file's path.
case_formats() {
    small_project f
    local dir=$PROJECT db="$PROJECT/NetworkInformation.mdb"
    # args|jq filter that must print true
    local cases=(
        'tables DIR --json|.[5].name == "Overlap" and .[5].rows == 1 and .[0].columns[3].size == 20'
        'show DIR Unit --cpu 1 --json|length == 2 and .[1]["Station Type"] == 9'
        'host DIR --json|.["CPU ID"] == 1'
        'newid DIR unit --json|.["UNIT ID"] == 6'
        'relay DIR 2 --json|map(.["CPU ID"]) == [3, 4] and .[0]["Cpu Type Name"] == "VX-R10"'
        'clones DIR 3 --json|map(.["CPU ID"]) == [3, 4]'
        'cclink DIR units 1 --json|.[0]["UNIT ID"] == 2'
        'cclink DIR total 2 --json|.total == 2'
        'cclink DIR stations 2 --json|map(.["Cnct Station Number"]) == [0, 1, 2] and .[0]["Link Type"] == "CC-Link" and .[0]["Link Type Code"] == 1'
        'zenring DIR units 2 --json|.[0]["Network Number"] == 1'
        'zenring DIR total 3 --json|.total == 2'
        'zenring DIR stations 3 --json|map(.["CPU ID"]) == [1, 2]'
        'exists DIR --json|.exists == true and .file == "FILE"'
        'check DIR --json|.sound == true and .reason == null'
    )
    local entry args filter
    for entry in "${cases[@]}"; do
        IFS='|' read -r args filter <<<"$entry"
        args=${args//DIR/$dir}
        filter=${filter//FILE/$db}
        # shellcheck disable=SC2086
        run $args
        expect_rc 0 "$args"
        [ "$(jq -e "$filter" "$WORK/out" 2>&1)" == true ] || fail "$args: '$filter' does not hold for:"$'\n'"$OUT"
    done
    run tables "$dir" --csv
    expect_out_has 'Overlap,1,Overlap,Long,4' "tables --csv"
    run relay "$dir" 2 --csv
    expect_out "$(printf 'CPU ID,Cpu Type Name\n3,VX-R10\n4,VX-R10')" "relay --csv"

    # Exit codes: 1 for no and for not sound, with the answer still printed.
    mkdir -p "$WORK/none" "$WORK/bad"
    : >"$WORK/bad/NetworkInformation.mdb"
    run exists "$dir" "$WORK/none" --json
    expect_rc 1 exists no
    [ "$(jq .exists "$WORK/out")" == false ] || fail "exists --json of an empty folder: $OUT"
    run check "$WORK/bad" --json
    expect_rc 5 check unsound
    [ "$(jq -r .reason "$WORK/out")" != null ] || fail "check --json gives no reason: $OUT"

    # The database file's path stands for its folder.
    run show "$db" Host
    expect_rc 0 show with the file as DIR
    expect_out_has "     1" show with the file as DIR
    run exists "$dir" "$db"
    expect_rc 0 exists with the file as FOLDER
    run check "$db"
    expect_rc 0 check with the file as FOLDER
    run create "$WORK/new/NetworkInformation.mdb"
    expect_rc 0 create by the file path
    [ -f "$WORK/new/NetworkInformation.mdb" ] || fail "create by the file path made no $WORK/new/NetworkInformation.mdb"
    : >"$WORK/other.txt"
    run show "$WORK/other.txt" Station
    expect_rc 2 another file as DIR
    expect_err_has "$WORK/other.txt is a file, not a folder" another file as DIR
}

# Export reaches every row (those the host interface cannot, and NULLs
# written by another tool); import gives them all back; --replace replaces
# in one transaction.
case_complete() {
    command -v sqlite3 >/dev/null || { echo "skipped: no sqlite3"; exit 77; }
    small_project c
    local dir=$PROJECT db="$PROJECT/NetworkInformation.mdb"
    sqlite3 "$db" "INSERT INTO \"File\" (\"DRIVE ID\", \"File Name\", \"File Title\") VALUES (99, 'ORPHAN', '');
        INSERT INTO \"Cnct\" (\"CPU ID\", \"IP Address\") VALUES (77, '10.0.0.77');
        INSERT INTO \"Station\" (\"CPU ID\") VALUES (50);
        INSERT INTO \"Overlap\" VALUES (NULL, 9);" || fail "sqlite3 could not add the rows"
    run export "$dir" "$WORK/all.json"
    expect_rc 0 export
    local checks=(
        '.File | map(select(.["DRIVE ID"] == 99)) | .[0]["File Title"] == "" and .[0]["Last Time"] == null'
        '.Cnct | map(select(.["CPU ID"] == 77)) | length == 1'
        '.Station[-1] == {"CPU ID": 50, "Valid": null, "Cpu Series": null, "Cpu Type Name": null, "Relay UNIT ID": null,
          "Cnct Station Number": null, "Multi CPU Number": null, "1st CPU ID": null, "2nd CPU ID": null,
          "3rd CPU ID": null, "4th CPU ID": null}'
        '.Overlap == [{"CPU ID": 1, "Overlap": 3}, {"CPU ID": null, "Overlap": 9}]'
        'keys_unsorted == ["Station", "Unit", "Drive", "File", "Cnct", "Overlap", "Host", "ID Master"]'
    )
    local filter
    for filter in "${checks[@]}"; do
        [ "$(jq -e "$filter" "$WORK/all.json" 2>&1)" == true ] || fail "export: '$filter' does not hold"
    done

    run import "$WORK/copy" "$WORK/all.json"
    expect_rc 0 import into a new folder
    run export "$WORK/copy" "$WORK/copy.json"
    cmp -s "$WORK/all.json" "$WORK/copy.json" || fail "the round trip lost rows: $(diff "$WORK/all.json" "$WORK/copy.json")"
    [ "$(sqlite3 "$WORK/copy/NetworkInformation.mdb" "SELECT count(*) FROM \"Station\" WHERE \"Valid\" IS NULL")" == 1 ] ||
        fail "the NULLs did not come back as NULL"
    [ "$(sqlite3 "$WORK/copy/NetworkInformation.mdb" "SELECT quote(\"File Title\") FROM \"File\" WHERE \"DRIVE ID\" = 99")" == "''" ] ||
        fail "the empty text did not come back empty"

    # --replace, twice: the same rows, not twice as many.
    run import --replace "$WORK/copy" "$WORK/all.json"
    expect_rc 0 import --replace
    expect_out "replaced with 23 rows in $WORK/copy/NetworkInformation.mdb" import --replace
    run import --replace "$WORK/copy" "$WORK/all.json"
    expect_rc 0 import --replace again
    run export "$WORK/copy" "$WORK/copy.json"
    cmp -s "$WORK/all.json" "$WORK/copy.json" || fail "--replace twice: $(diff "$WORK/all.json" "$WORK/copy.json")"

    # Without --replace, an empty one-row table leaves the row as it is; with
    # it, the import is refused: the table would be left without its row.
    printf '{"ID Master": [], "Host": []}\n' >"$WORK/empty.json"
    run import "$WORK/copy" "$WORK/empty.json"
    expect_rc 0 import of empty one-row tables
    run newid "$WORK/copy" cpu
    expect_out "5" "the counters after an import of an empty ID Master"
    run import --replace "$WORK/copy" "$WORK/empty.json"
    expect_rc 3 import --replace of empty one-row tables
    expect_err_has 'must hold exactly one row' import --replace of empty one-row tables
    run newid "$WORK/copy" cpu
    expect_out "5" "the counters after a refused --replace of an empty ID Master"

    # A write that fails half-way (a trigger refuses the Cnct rows, after the
    # tables before it were replaced) changes nothing.
    sqlite3 "$WORK/copy/NetworkInformation.mdb" \
        "CREATE TRIGGER refuse BEFORE INSERT ON \"Cnct\" BEGIN SELECT RAISE(ABORT, 'refused'); END;"
    printf '{"Station": [], "Cnct": [ {"CPU ID": 1} ]}\n' >"$WORK/partial.json"
    run import --replace "$WORK/copy" "$WORK/partial.json"
    expect_rc 1 import --replace that fails half-way
    expect_err_has "$WORK/copy/NetworkInformation.mdb: cannot import" import --replace that fails half-way
    run export "$WORK/copy" "$WORK/copy.json"
    cmp -s "$WORK/all.json" "$WORK/copy.json" || fail "a failed --replace changed the rows"
}

# Messages name the file and the cause.
case_messages() {
    mkdir -p "$WORK/garbage" "$WORK/nohost"
    printf 'not a database' >"$WORK/garbage/NetworkInformation.mdb"
    run show "$WORK/garbage" Station
    expect_rc 5 show on a file that is not ours
    expect_err_has "netdb: $WORK/garbage/NetworkInformation.mdb: GetAllID failed with status 3343: Unrecognized database format; the file is not a share database" \
        show on a file that is not ours
    run export "$WORK/garbage"
    expect_rc 5 export of a file that is not ours
    expect_err_has "netdb: $WORK/garbage/NetworkInformation.mdb: cannot export: status 3343" export of a file that is not ours
    run import "$WORK/garbage" "$WORK/missing.json"
    expect_rc 6 import of a missing file
    expect_err_has "netdb: $WORK/missing.json: cannot read: No such file or directory" import of a missing file

    # Jet's limit: a path of 299 characters is taken, one of 300 is named too long.
    local long="$WORK/long"
    while [ $((${#long} + 23)) -lt 296 ]; do long="$long/d"; done
    long="$long/$(printf 'x%.0s' $(seq $((299 - 23 - 1 - ${#long}))))"
    mkdir -p "$long" "${long}y"
    run create "$long"
    expect_rc 0 create at a path of 299 characters
    run create "${long}y"
    expect_rc 1 create at a path of 300 characters
    expect_err_has "the name is too long: 300 characters, where Jet's limit is 299" create at a path of 300 characters

    run create "$WORK/nohost"
    command -v sqlite3 >/dev/null || return 0
    sqlite3 "$WORK/nohost/NetworkInformation.mdb" 'DROP TABLE "Host"'
    run check "$WORK/nohost"
    expect_rc 1 check of a copy without Host
    expect_out "not sound: $WORK/nohost/NetworkInformation.mdb: it lacks the share table \"Host\"" check of a copy without Host
    small_project m
    run upload "$PROJECT" "$WORK/nohost"
    expect_rc 5 upload of a copy without Host
    expect_err_has "$WORK/nohost/NetworkInformation.mdb: not uploaded: it lacks the share table \"Host\"" upload without Host
    expect_err_has "--force" upload without Host
    run host "$PROJECT"
    expect_rc 0 the share database after a refused upload
    run upload "$PROJECT" "$WORK/nohost" --force
    expect_rc 0 upload --force
    run host "$PROJECT"
    expect_rc 5 host after a forced upload without Host
    expect_err_has "netdb: $PROJECT/NetworkInformation.mdb: GetHostStation failed with status 3078" host after a forced upload
}

# run_as UID GID GROUPS UMASK ARGS...: runs the tool as another user (numeric
# ids, no account needed) with that umask; sets RC, OUT, ERR as run does.
run_as() {
    local uid=$1 gid=$2 groups=$3 mask=$4
    shift 4
    local group_args=(--clear-groups)
    [ -n "$groups" ] && group_args=(--groups "$groups")
    setpriv --reuid="$uid" --regid="$gid" "${group_args[@]}" sh -c 'umask "$1"; shift; exec "$@"' sh "$mask" \
        "$NETDB" "$@" >"$WORK/out" 2>"$WORK/err"
    RC=$?
    OUT=$(<"$WORK/out")
    ERR=$(<"$WORK/err")
}

# mode_group FILE: "MODE GID", e.g. "664 61000".
mode_group() { stat -c '%a %g' "$1"; }

# Other users of one folder (CI runs as root, which no permission binds): a
# reader who may not write, the messages of permission failures, a killed
# writer's journal, and two members of a group sharing a setgid folder.
case_shared() {
    if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
        echo "SKIP: other users are taken as numeric ids with setpriv, which needs root" >&2
        exit 77
    fi
    chmod 755 "$WORK"
    # The other users may not reach the build or source tree: they run copies.
    mkdir "$WORK/bin"
    cp "$NETDB" "$VARNEL_NETDB_LIBRARY" "$SMALL" "$WORK/bin/"
    local host_library
    # The plug-in needs the host library; netdb may not link it at all.
    host_library=$(ldd "$NETDB" "$VARNEL_NETDB_LIBRARY" | awk '/libVarnelHost/ { print $3; exit }')
    [ -n "$host_library" ] && cp "$host_library" "$WORK/bin/"
    chmod -R a+rX "$WORK/bin"
    local NETDB="$WORK/bin/netdb" SMALL="$WORK/bin/$(basename "$SMALL")"
    export VARNEL_NETDB_LIBRARY="$WORK/bin/$(basename "$VARNEL_NETDB_LIBRARY")" LD_LIBRARY_PATH="$WORK/bin"
    local stranger=(61003 61013 "" 022)
    small_project ro
    local dir=$PROJECT db="$PROJECT/NetworkInformation.mdb"
    chmod 755 "$dir"
    chmod 644 "$db"
    run export "$dir"
    local exported=$OUT

    # Every reading command, counters included, on a folder it may only read.
    local reads=("tables $dir" "show $dir Station" "show $dir IDMaster" "host $dir" "newid $dir unit"
                 "relay $dir 2" "clones $dir 3" "cclink $dir units 1" "cclink $dir total 2"
                 "cclink $dir stations 2" "zenring $dir units 1" "zenring $dir total 1"
                 "zenring $dir stations 1" "graph $dir" "exists $dir" "check $dir")
    local args
    for args in "${reads[@]}"; do
        # shellcheck disable=SC2086
        run_as "${stranger[@]}" $args
        expect_rc 0 "$args (read-only)"
    done
    run_as "${stranger[@]}" export "$dir"
    expect_rc 0 export read-only
    [ "$OUT" == "$exported" ] || fail "export by another user differs"
    mkdir "$WORK/mine" && chown 61003:61013 "$WORK/mine"
    run_as "${stranger[@]}" download "$dir" "$WORK/mine"
    expect_rc 0 download from a read-only folder
    [ "$(mode_group "$WORK/mine/NetworkInformation.mdb")" == "644 61013" ] ||
        fail "copy: $(mode_group "$WORK/mine/NetworkInformation.mdb")"

    # Permission failures name the file and the cause.
    run_as "${stranger[@]}" host "$dir" 2
    expect_rc 6 write on a read-only file
    expect_err_has "ChangeHostStation failed with status 3027" write on a read-only file
    expect_err_has "; $db: permission denied" write on a read-only file
    chmod 600 "$db"
    run_as "${stranger[@]}" show "$dir" Host
    expect_rc 6 unreadable file
    expect_err_has "GetHostStation failed with status 3051" unreadable file
    expect_err_has "; $db: permission denied" unreadable file
    chmod 644 "$db"
    chmod 700 "$dir"
    run_as "${stranger[@]}" tables "$dir"
    expect_rc 1 folder that may not be searched
    expect_err_has "netdb: $dir: permission denied" folder that may not be searched
    chmod 755 "$dir"

    # A writer killed in mid-transaction: the reader is refused and writes nothing.
    mkfifo "$WORK/feed"
    sqlite3 "$db" <"$WORK/feed" >"$WORK/writer" &
    local writer=$!
    exec 3>"$WORK/feed"
    echo "PRAGMA cache_size=2; BEGIN; DELETE FROM [Unit]; UPDATE [Station] SET [Cpu Series] = 9; SELECT 'changed';" >&3
    for _ in $(seq 200); do grep -q changed "$WORK/writer" && break; sleep 0.05; done
    kill -9 "$writer"
    wait "$writer" 2>/dev/null
    exec 3>&-
    [ -s "$db-journal" ] || fail "the killed writer left no journal"
    local before
    before=$(cat "$db" "$db-journal" | cksum)
    run_as "${stranger[@]}" show "$dir" Unit
    expect_rc 6 reader before a hot journal
    expect_err_has "failed with status 3051" reader before a hot journal
    expect_err_has "$db-journal: an interrupted write's journal waits to be rolled back by a user who may write $dir" \
        reader before a hot journal
    [ "$(cat "$db" "$db-journal" | cksum)" == "$before" ] || fail "the reader changed the file or its journal"
    run export "$dir"
    [ "$OUT" == "$exported" ] || fail "the writer's rollback lost rows"
    [ -e "$db-journal" ] && fail "the journal is still there after a writer's open"

    # A setgid folder of group 61000 shared by two members whose own groups differ.
    local alice=(61001 61011 61000 002) bob=(61002 61012 61000 002) group="$WORK/group"
    mkdir "$group" && chown 0:61000 "$group" && chmod 2770 "$group"
    run_as "${alice[@]}" create "$group"
    expect_rc 0 create in a group folder
    [ "$(mode_group "$group/NetworkInformation.mdb")" == "664 61000" ] ||
        fail "made: $(mode_group "$group/NetworkInformation.mdb")"
    run_as "${bob[@]}" import "$group" "$SMALL"
    expect_rc 0 the other member imports
    run_as "${bob[@]}" rebuild "$group"
    expect_rc 0 the other member rebuilds
    run_as "${alice[@]}" newid "$group" cpu 1
    expect_rc 0 the first member draws an identifier
    expect_out 5 "the counter the other member set"
    [ "$(mode_group "$group/NetworkInformation.mdb")" == "664 61000" ] ||
        fail "after use: $(mode_group "$group/NetworkInformation.mdb")"
}

# A database another program holds locked (a real sqlite3 shell inside
# BEGIN EXCLUSIVE) is busy for every command, exit 4, never "not sound".
case_busy() {
    command -v sqlite3 >/dev/null || exit 77
    small_project p
    local db="$PROJECT/NetworkInformation.mdb" holder
    mkfifo "$WORK/control"
    sqlite3 "$db" <"$WORK/control" >"$WORK/held" &
    holder=$!
    exec 9>"$WORK/control"
    printf 'BEGIN EXCLUSIVE;\nSELECT 1;\n' >&9
    while [ "$(cat "$WORK/held")" != 1 ]; do sleep 0.05; done
    local args
    for args in "show $PROJECT Station" "check $PROJECT" "set $PROJECT limit 1 0" "export $PROJECT" \
        "import --upsert $PROJECT $SMALL" "lint $PROJECT" "cclink $PROJECT masters"; do
        # shellcheck disable=SC2086
        run $args --timeout 100
        expect_rc 4 "$args (busy)"
        expect_err_has "busy: another program is writing $db" "$args (busy)"
        [[ $OUT != *"not sound"* ]] || fail "$args (busy) says not sound"
    done
    run check "$PROJECT" --json --timeout 100
    expect_rc 4 check --json busy
    [ "$(jq -r .error "$WORK/out")" == busy ] || fail "check --json busy printed: $OUT"
    exec 9>&-
    wait "$holder"
    run check "$PROJECT"
    expect_out "sound" "check once the lock is gone"
}

# Exit statuses a script can act on: a closed pipe after a committed change
# is 7 (do not repeat it), before any change 6; --json failures print a JSON
# error where the answer would have been.
case_exitcodes() {
    small_project p
    local code
    closed_pipe() {
        python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.DEVNULL).returncode)' "$NETDB" "$@"
    }
    closed_pipe newid "$PROJECT" cpu 2
    code=$?
    [ "$code" -eq 7 ] || fail "newid into a closed pipe: exit $code, expected 7"
    run newid "$PROJECT" cpu
    expect_out 7 "the identifiers reserved before the output failed"
    closed_pipe show "$PROJECT" Station
    code=$?
    [ "$code" -eq 6 ] || fail "show into a closed pipe: exit $code, expected 6"

    local entry args want error
    for entry in "check $WORK/none --json|1|no" "show $PROJECT Nope --json|2|usage" \
        "show $PROJECT Station --json --columns Nope|2|usage"; do
        IFS='|' read -r args want error <<<"$entry"
        # shellcheck disable=SC2086
        run $args
        expect_rc "$want" "$args"
        [ "$(jq -r '"\(.error) \(.exit)"' "$WORK/out" 2>&1)" == "$error $want" ] || fail "$args printed: $OUT"
        [ -n "$ERR" ] || fail "$args: no message on standard error"
    done
    run --help
    expect_out_has "  7  the change was committed, but writing its output failed" "--help lists the exit codes"

    # An import into a folder without a database that is refused leaves no
    # database and no temporary file behind.
    printf '{"Station": [ {"CPU ID": 1} ], "Host": []}\n' >"$WORK/nohost.json"
    run import --replace "$WORK/fresh" "$WORK/nohost.json"
    expect_rc 3 import refused into a new folder
    [ -z "$(ls -A "$WORK/fresh")" ] || fail "a refused import left: $(ls -A "$WORK/fresh")"
    run import "$WORK/fresh" "$SMALL"
    expect_rc 0 import into a new folder
    [ "$(ls -A "$WORK/fresh")" == NetworkInformation.mdb ] || fail "an import left: $(ls -A "$WORK/fresh")"
}

# Project-wide lists, named codes, "not found", and the output forms.
case_lists() {
    small_project p
    run cclink "$PROJECT" masters
    expect_out_has "      2       1  VX-500         master                    -1                   2      0         3" \
        cclink masters
    run zenring "$PROJECT" networks --csv
    expect_out "$(printf 'Network Number,Units,CPUs,Total\n1,2,2,2')" zenring networks
    run cclink "$PROJECT" stations --jsonl
    [ "$(wc -l <"$WORK/out")" -eq 3 ] || fail "cclink stations --jsonl: $OUT"
    [ "$(jq -s 'map(.["Link Type"]) == ["CC-Link", "CC-Link", "CC-Link"]' "$WORK/out")" == true ] ||
        fail "cclink stations --jsonl: $OUT"
    run zenring "$PROJECT" stations --csv --columns 'cpu id,Link Type'
    expect_out "$(printf 'CPU ID,Link Type\n1,Zenring\n2,Zenring')" zenring stations
    local args
    for args in "cclink $PROJECT total 999" "zenring $PROJECT total 999" "cclink $PROJECT stations 999" \
        "zenring $PROJECT units 999"; do
        # shellcheck disable=SC2086
        run $args
        expect_rc 1 "$args"
        expect_err_has "not found" "$args"
    done
    run show "$PROJECT" Station --csv --no-header --delimiter ';' --columns 'Cpu Type Name,CPU ID'
    expect_out "$(printf 'VX-500;1\nVX-300;2\nVX-R10;3\nVX-R10;4')" "show --csv --no-header --delimiter"
    run show "$PROJECT" Drive --no-header --columns 'DRIVE ID'
    expect_out "       1" "show --no-header"
    run tables "$PROJECT" --jsonl --columns Table,Rows
    expect_out_has '{"Table":"Overlap","Rows":1}' "tables --jsonl"
}

# lint: clean on a sound project, each finding named on a doubled one.
case_lint() {
    small_project p
    run lint "$PROJECT"
    expect_rc 0 lint clean
    expect_out clean lint clean
    jq '.Station[0]["Relay UNIT ID"] = 4 | .Station += [.Station[3] | .["Relay UNIT ID"] = 99]
        | .Unit += [.Unit[4] | .["UNIT ID"] = 9 | .["CPU ID"] = 77] | .Host[0]["CPU ID"] = 42
        | .["ID Master"][0]["CPU ID"] = 2' "$SMALL" >"$WORK/bad.json"
    run import "$WORK/bad" "$WORK/bad.json"
    expect_rc 0 import of a project with faults
    run lint "$WORK/bad"
    expect_rc 1 lint findings
    expect_out "$(cat <<'T'
Station: CPU ID 4 is given by 2 rows
Station: CPU ID 4 is relayed through UNIT ID 99, which no unit has
Station: relay loop: CPU ID 1 -> CPU ID 3 -> CPU ID 1
Unit: 1 unit belongs to CPU ID 77, which has no Station row
Host: the host station is CPU ID 42, which has no Station row
ID Master: CPU ID counter is 2, but Station uses CPU ID 4: newid would hand out identifiers in use
ID Master: UNIT ID counter is 6, but Unit uses UNIT ID 9: newid would hand out identifiers in use
T
)" lint findings
    run lint "$WORK/bad" --json
    expect_rc 1 lint --json
    [ "$(jq -c '[.findings[].check] | unique' "$WORK/out")" == \
        '["counter-behind","host-without-station","missing-relay-unit","relay-loop","repeated-cpu-id","unit-without-station"]' ] ||
        fail "lint --json: $OUT"
}

# A Jet file is read once per version for all the queries of a command (one
# reader process), and --jet-codepage reads its text in another code page.
case_jetonce() {
    if [ "${VARNEL_JET_READER:-0}" != 1 ] || ! command -v strace >/dev/null; then
        echo "skipped: no Jet reader or no strace"
        exit 77
    fi
    jq '.Station[0]["Cpu Type Name"] = "VX‚500"' "$SMALL" >"$WORK/quote.json"
    run import "$WORK/ours" "$WORK/quote.json"
    mkdir -p "$WORK/jet"
    run download "$WORK/ours" "$WORK/jet" --format jet3
    expect_rc 0 download --format jet3
    # (LeakSanitizer cannot work under ptrace: off for this run.)
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -e trace=fork,vfork,clone,clone3 -o "$WORK/trace" "$NETDB" show "$WORK/jet" Station >/dev/null ||
        fail "show of a Jet copy under strace"
    local readers
    # Processes, not threads (nor a sanitizer's tracer, which shares memory).
    readers=$(grep -E '(fork|clone3?)\(' "$WORK/trace" | grep -vc CLONE_VM)
    [ "$readers" -eq 1 ] || fail "show of a Jet copy started $readers processes, not 1"
    # 0x82 is a low quotation mark in code page 1252, and é in code page 850.
    run export "$WORK/jet"
    [ "$(jq -r '.Station[0]["Cpu Type Name"]' "$WORK/out")" == "VX‚500" ] || fail "the file's own code page: $OUT"
    run export "$WORK/jet" --jet-codepage 850
    [ "$(jq -r '.Station[0]["Cpu Type Name"]' "$WORK/out")" == "VXé500" ] || fail "--jet-codepage 850: $OUT"
}

# A crashed writer's journal beside a copy: check reports it and changes
# nothing (a second check finds the same); a journal the engine refuses is
# named with the command that sets it aside, which moves it under a dated
# name; an extra column is named as such.
# crash_writer DB: a writer killed mid-transaction, its cache too small to
# hold the change: a hot journal stays beside DB.
crash_writer() {
    sqlite3 "$1" 'PRAGMA cache_size=1; BEGIN IMMEDIATE;
        INSERT INTO "_VarnelDaoProperties" ("Name", "Value") VALUES ('"'Writes'"', 1)
            ON CONFLICT ("Name") DO UPDATE SET "Value" = "Value" + 1;
        INSERT INTO "Unit" ("UNIT ID") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
            SELECT i + 1000 FROM n;' '.shell kill -9 $PPID' >/dev/null 2>&1
    [ -s "$1-journal" ] || { echo "skipped: no journal left"; exit 77; }
}

case_journal() {
    command -v sqlite3 >/dev/null || { echo "skipped: no sqlite3"; exit 77; }
    small_project k
    local other="$PROJECT/NetworkInformation.mdb"
    small_project j
    local db="$PROJECT/NetworkInformation.mdb"
    crash_writer "$db"
    local before
    before=$(md5sum "$db" "$db-journal")
    for round in 1 2; do
        run check "$PROJECT"
        expect_rc 0 "check beside an interrupted write ($round)"
        expect_out_has "an interrupted write's journal lies beside it" "check beside an interrupted write"
    done
    [ "$(md5sum "$db" "$db-journal")" == "$before" ] || fail "check changed the file or its journal"

    # Another database's crashed writer's journal put beside it: refused,
    # named with the command that sets it aside, and set aside by it.
    crash_writer "$other"
    cp "$other-journal" "$db-journal"
    run check "$PROJECT"
    expect_rc 5 check of a foreign journal
    expect_out_has "$db-journal: refused" check of a foreign journal
    expect_out_has "netdb recover $PROJECT" check of a foreign journal
    run recover "$PROJECT"
    expect_rc 0 recover
    expect_out_has "set aside $db-journal.set-aside-" recover
    [ ! -e "$db-journal" ] || fail "recover left the journal"
    ls "$PROJECT"/NetworkInformation.mdb-journal.set-aside-* >/dev/null || fail "recover lost the journal"
    run check "$PROJECT"
    expect_rc 0 check after recover
    expect_out sound check after recover

    # A download into the share database's own folder, or through a link to
    # it, would replace the file by its copy.
    ln -s "$PROJECT" "$WORK/link"
    for folder in "$PROJECT" "$WORK/link"; do
        run download "$PROJECT" "$folder" --format jet3
        expect_rc 1 download into its own folder
        expect_err_has "the copy would replace its own source" download into its own folder
    done
    run host "$PROJECT"
    expect_rc 0 the share database after a refused download into itself

    sqlite3 "$db" 'ALTER TABLE "Host" ADD COLUMN "Spare" INTEGER'
    run create "$WORK/dest"
    run upload "$WORK/dest" "$PROJECT"
    expect_rc 5 upload of a copy with an extra column
    expect_err_has 'table "Host" has an extra column "Spare"' upload of a copy with an extra column
}

"case_$CASE"
exit $FAILED
