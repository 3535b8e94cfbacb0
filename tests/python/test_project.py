"""Every call of a Project against the netdb tool's answers (a C++ host's)."""

import os
import sqlite3

import pytest

import varnelnetdb as v
from conftest import netdb

TABLES = ["Station", "Unit", "Drive", "File", "Cnct", "Host"]


def test_rows_as_the_tool_shows_them(project_folder):
    with v.open(project_folder) as p:
        for table in TABLES:
            assert [r.as_dict() for r in p.rows(table)] == netdb("show", project_folder, table, "--json"), table
        for cpu in [s.cpu_id for s in p.stations()]:
            assert [u.as_dict() for u in p.units(cpu=cpu)] == netdb("show", project_folder, "Unit", "--cpu", cpu,
                                                                    "--json")
            assert [s.as_dict() for s in p.stations(cpu=cpu)] == netdb("show", project_folder, "Station", "--cpu",
                                                                       cpu, "--json")
        unit = p.units()[-1]
        assert p.unit(unit.unit_id) == unit
        assert [r.as_dict() for r in p.rows("File", "DRIVE ID", 1)] == netdb("show", project_folder, "File",
                                                                             "--drive", 1, "--json")
        assert p.host == netdb("host", project_folder, "--json")["CPU ID"]
        assert p.new_id("unit", 0) == netdb("newid", project_folder, "unit", "--json")["UNIT ID"]


def test_topology_as_the_tool_answers(project_folder):
    with v.open(project_folder) as p:
        for station in p.stations():
            cpu = station.cpu_id
            assert p.clones(cpu) == [c["CPU ID"] for c in netdb("clones", project_folder, cpu, "--json")]
            for net, network in [("cclink", p.cclink), ("zenring", p.zenring)]:
                units = network.units(cpu)
                assert [u.as_dict() for u in units] == netdb(net, project_folder, "units", cpu, "--json")
                for unit in units:
                    uid = unit.unit_id
                    assert network.total(uid) == netdb(net, project_folder, "total", uid, "--json")["total"]
                    tool = netdb(net, project_folder, "stations", uid, "--json")
                    ours = [{**s.as_dict(), **u.as_dict()} for s, u in network.stations(uid)]
                    # The tool names the type codes and gives each code beside its name.
                    codes = [{k: row[k[:-len(" Code")]] if k.endswith(" Code") else row[k] for k in t if
                              not (k + " Code") in t} for row, t in zip(ours, tool)]
                    assert codes == [{k: v for k, v in t.items() if not (k + " Code") in t} for t in tool]
                    assert len(ours) == len(tool)
        for unit in p.units():
            assert p.relay_cpus(unit.unit_id) == [c["CPU ID"] for c in netdb("relay", project_folder, unit.unit_id,
                                                                              "--json")]


def test_writes_and_updates_seen_by_the_tool(demo):
    with v.open(demo) as p:
        cpu = p.new_id("cpu")
        unit = p.new_id("unit", 2)
        assert p.new_id("unit", 0) == unit + 2
        p.write("Station", [v.Station(cpu_id=cpu, valid=True, cpu_type_name="VX-R10", relay_unit_id=-1)])
        p.write(v.Unit, [{"UNIT ID": unit, "CPU ID": cpu, "Network Number": 2},
                         {"unit_id": unit + 1, "cpu_id": cpu, "link_type": 1, "station_type": 9}])
        p.set_limit(unit, 7)
        p.set_all_station_number(unit + 1, 5)
        p.set_relay_unit(cpu, 1)
        p.host = cpu
        p.write("Drive", [])
        with pytest.raises(TypeError):
            p.write("Unit", [v.Station()])
    assert netdb("host", demo, "--json")["CPU ID"] == cpu
    units = {u["UNIT ID"]: u for u in netdb("show", demo, "Unit", "--cpu", cpu, "--json")}
    assert units[unit]["Limit"] == 7 and units[unit]["Network Number"] == 2
    assert units[unit + 1]["All Station Number"] == 5 and units[unit + 1]["Station Type"] == 9
    assert netdb("show", demo, "Station", "--cpu", cpu, "--json")[0]["Relay UNIT ID"] == 1
    with v.open(demo) as p:
        p.clear("Unit", unit)
        assert [u.unit_id for u in p.units(cpu=cpu)] == [unit + 1]
        p.clear("Unit", cpu, field="cpu")
        assert p.units(cpu=cpu) == []


def test_a_bulk_change_through_pandas(demo):
    pandas = pytest.importorskip("pandas")
    with v.open(demo) as p:
        frame = pandas.DataFrame([u.as_dict() for u in p.units()])
        assert list(frame.columns) == list(v.Unit.fields)
        frame["Head IO Number"] += 16
        p.clear("Unit")
        p.write("Unit", frame.to_dict("records"))
        assert [u.head_io_number for u in p.units()] == list(frame["Head IO Number"])
    assert [u["Head IO Number"] for u in netdb("show", demo, "Unit", "--json")] == list(frame["Head IO Number"])


def test_guarded_table_needs_its_password(demo):
    with v.open(demo) as p:
        with pytest.raises(v.NotPermitted) as caught:
            p.clear("ID Master")
        assert (caught.value.status, caught.value.operation) == (1, "ClearShareDBData")
        with pytest.raises(v.NotPermitted):
            p.clear("ID Master", password="wrong")
        p.clear("ID Master", password=os.environ["VARNEL_SHAREDB_CLEAR_PASSWORD"])


def test_absent_things_raise_not_found(demo, tmp_path):
    with pytest.raises(v.NotFound) as caught:
        v.open(str(tmp_path / "nothing"))
    assert caught.value.operation == "OpenShareDataBase"
    with v.open(demo) as p:
        with pytest.raises(v.NotFound):
            p.unit(999)
        with pytest.raises(v.NotFound):
            p.cclink.total(1)  # a Zenring unit
        assert p.rows("Unit", "UNIT ID", 999) == []
        with pytest.raises(v.NotFound) as caught:
            p.set_limit(999, 1)
        assert (caught.value.status, caught.value.operation) == (3021, "SetDataToLimitInUnit")
        with pytest.raises(v.NotFound) as caught:
            p.rows("Drive", "UNIT ID", 1)  # "Drive" has no such column
        assert caught.value.status == 1
        with pytest.raises(ValueError):
            p.rows("Unit", "UNIT ID", 2**40)


def test_the_context_manager_closes_also_on_an_exception(demo):
    with pytest.raises(RuntimeError):
        with v.open(demo) as p:
            network = p.zenring
            raise RuntimeError("stop")
    assert p.closed
    for call in [p.stations, lambda: p.host, lambda: network.units(1), lambda: p.new_id("cpu")]:
        with pytest.raises(v.Error) as caught:
            call()
        assert caught.value.status == 0 and "closed" in str(caught.value)
    p.close()
    # The file is free again: another handler changes it.
    with v.open(demo) as q:
        q.host = 2


def test_damaged_and_busy_files(demo, tmp_path):
    foreign = tmp_path / "foreign"
    foreign.mkdir()
    (foreign / "NetworkInformation.mdb").write_bytes(b"not a database at all" * 100)
    with pytest.raises(v.Damaged) as caught:
        with v.open(str(foreign)) as p:
            p.stations()
    assert caught.value.status in (3049, 3343)

    holder = sqlite3.connect(os.path.join(demo, "NetworkInformation.mdb"), isolation_level=None)
    holder.execute("BEGIN EXCLUSIVE")
    try:
        with v.open(demo) as p:
            with pytest.raises(v.Busy) as caught:
                p.new_id("cpu")
        assert caught.value.status in (3218, 3260) and caught.value.operation == "GetNewID"
    finally:
        holder.execute("ROLLBACK")
        holder.close()
