"""Record classes made from the record layouts: names, values, checks."""

import copy

import pytest

import varnelnetdb as v

RECORDS = [v.Station, v.Unit, v.Drive, v.File, v.Cnct, v.Host]


def test_one_class_per_layout_with_snake_case_attributes():
    assert [r.table for r in RECORDS] == ["Station", "Unit", "Drive", "File", "Cnct", "Host"]
    assert v.Station.fields[:4] == ("CPU ID", "Valid", "Cpu Series", "Cpu Type Name")
    s = v.Station(cpu_id=4, cpu_type_name="VX-300", relay_unit_id=2, first_cpu_id=9, fourth_cpu_id=12)
    assert (s.cpu_id, s["Cpu Type Name"], s["Relay UNIT ID"], s["1st CPU ID"], s.fourth_cpu_id) == (4, "VX-300", 2, 9,
                                                                                                  12)
    assert v.Unit(route_relay_nw_number=3)["Route Relay NW Number"] == 3
    assert v.Cnct(ip_address="10.1.2.3").as_dict()["IP Address"] == "10.1.2.3"
    for record in RECORDS:
        assert list(record().as_dict()) == list(record.fields)


def test_as_dict_repr_equality_and_copies():
    f = v.File(drive_id=1, file_name="MAIN", password=True, last_day=-2, file_title="Übersicht – €5")
    d = f.as_dict()
    assert d["Password"] == 1 and f.password is True
    assert d["Last Day"] == -2 and d["File Title"] == "Übersicht – €5"
    assert v.File.from_dict(d) == f and v.File.from_dict({"drive_id": 1, "file_name": "MAIN"}) != f
    assert eval(repr(f), {"File": v.File}) == f
    assert copy.copy(f) == f and copy.copy(f) is not f
    assert v.Drive() != v.Host() and v.Host() != 0
    with pytest.raises(TypeError):
        hash(f)


@pytest.mark.parametrize("make, status", [
    (lambda: v.Unit(limit=2**31), 3349),
    (lambda: v.Unit(limit=-2**31 - 1), 3349),
    (lambda: v.Station(cpu_series=32768), 3349),
    (lambda: v.Station(cpu_type_name="X" * 20), 3163),
    (lambda: v.File(file_name="ABCDEFGHIJKLM"), 3163),
    (lambda: v.Cnct(ip_address="1" * 100), 3163),
])
def test_values_are_checked_as_the_library_does(make, status):
    with pytest.raises(v.Error) as caught:
        make()
    assert caught.value.status == status


def test_bad_values_and_names():
    assert v.Station(cpu_type_name="X" * 19, cpu_series=-32768).cpu_series == -32768
    assert v.Unit(limit=2**31 - 1).limit == 2**31 - 1
    with pytest.raises(ValueError):
        v.Station(cpu_type_name="VX-中")
    with pytest.raises(ValueError):
        v.Station(cpu_type_name="a\0b")
    with pytest.raises(TypeError):
        v.Station(cpu_id="1")
    with pytest.raises(TypeError):
        v.Station(cpu_id=1.0)
    with pytest.raises(TypeError):
        v.Station(cpuid=1)
    s = v.Station()
    with pytest.raises(KeyError):
        s["cpu_id"]
    with pytest.raises(v.Error):
        s.cpu_type_name = "Y" * 25
    assert s.cpu_type_name == ""


def test_tables_and_kinds_by_name_or_constant(demo):
    with v.open(demo) as p:
        by_name = p.rows("Unit")
        assert p.rows(v.Table.UNIT) == by_name == p.rows(v.Unit) == p.rows("unit")
        assert p.rows("Unit", "CPU ID", 1) == p.rows("Unit", v.IdKind.CPU, 1) == p.units(cpu=1)
        assert p.new_id(v.IdKind.CPU, 0) == p.new_id("cpu", 0) == p.new_id("CPU ID", 0)
        for bad in ["Overlap", "ID Master", "Nope"]:
            with pytest.raises(ValueError):
                p.rows(bad)
        with pytest.raises(ValueError):
            p.new_id("station", 0)
