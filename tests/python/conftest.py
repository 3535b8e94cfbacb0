"""Fixtures of the module's tests: the demo project and a generated one, both
built by the netdb tool, whose answers (a C++ host's) the module must give."""

import json
import os
import random
import subprocess

import pytest

import varnelnetdb

NETDB = os.environ.get("VARNEL_NETDB_TOOL", "")


def netdb(*args, parse=True):
    """Runs the netdb tool; its JSON answer, or its completed process."""
    if not NETDB:
        pytest.skip("VARNEL_NETDB_TOOL names no netdb tool")
    done = subprocess.run([NETDB, *map(str, args)], capture_output=True, text=True, check=False)
    if not parse:
        return done
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.fixture
def demo(tmp_path):
    folder = tmp_path / "demo"
    netdb("demo", folder, parse=False).check_returncode()
    return str(folder)


def generate(folder, seed, cpus=12):
    """A project of `cpus` stations on random Zenring and CC-Link units, with
    drives, files and connection settings, written through the module."""
    rng = random.Random(seed)
    os.makedirs(folder)
    varnelnetdb.create(folder)
    with varnelnetdb.open(folder) as p:
        first_cpu = p.new_id("cpu", cpus)
        stations, units, drives, files, cncts = [], [], [], [], []
        for n in range(cpus):
            cpu = first_cpu + n
            stations.append(varnelnetdb.Station(cpu_id=cpu, valid=rng.random() < 0.9, cpu_series=rng.choice([2, 3]),
                                                cpu_type_name=rng.choice(["VX-300", "VX-500", "VX-R10"]),
                                                relay_unit_id=-1, cnct_station_number=n))
            for slot in range(rng.randint(1, 3)):
                link = rng.choice([0, 1])
                units.append({"UNIT ID": p.new_id("unit"), "CPU ID": cpu, "Link Type": link,
                              "Station Type": rng.choice([1, 9]) if link else 1, "Head IO Number": 32 * slot,
                              "Network Number": rng.randint(1, 3) if link == 0 else -1,
                              "Station Number": rng.randint(0, 8), "Unit Number": slot,
                              "All Station Number": rng.randint(0, 4), "Route Relay NW Number": -1,
                              "Route Relay ST Number": -1})
            if rng.random() < 0.5:
                drive = p.new_id("drive")
                drives.append(varnelnetdb.Drive(drive_id=drive, cpu_id=cpu, drive_type=2, card_type=1,
                                                card_volume=1024))
                files.append(varnelnetdb.File(drive_id=drive, file_type=1, file_name=f"P{n}",
                                              file_size=rng.randint(0, 1 << 20), file_title=f"Programm Nr. {n} – Übersicht"))
            cncts.append(varnelnetdb.Cnct(cpu_id=cpu, struct_size=232, network_number=1, station_number=n,
                                          ip_address=f"10.0.0.{n + 1}"))
        for table, rows in [("Station", stations), ("Unit", units), ("Drive", drives), ("File", files),
                            ("Cnct", cncts)]:
            p.write(table, rows)
        p.host = first_cpu
        relay_units = [u["UNIT ID"] for u in units if u["Link Type"] == 0][:2]
        for n, unit in enumerate(relay_units):
            p.set_relay_unit(first_cpu + cpus - 1 - n, unit)
    return folder


@pytest.fixture(params=[1, 2])
def generated(tmp_path, request):
    return generate(str(tmp_path / f"generated-{request.param}"), request.param)


@pytest.fixture(params=["demo", "generated"])
def project_folder(request, demo, tmp_path):
    return demo if request.param == "demo" else generate(str(tmp_path / "generated"), 7)
