"""Calls release the interpreter lock; one Project serves one call at a time;
separate Projects work in parallel threads."""

import os
import sqlite3
import threading
from concurrent.futures import ThreadPoolExecutor

import varnelnetdb as v


def test_a_waiting_call_lets_other_threads_run(demo):
    # The call waits for a lock that only this thread, running Python, can
    # release: it ends well only if the call released the interpreter lock.
    holder = sqlite3.connect(os.path.join(demo, "NetworkInformation.mdb"), isolation_level=None,
                             check_same_thread=False)
    holder.execute("BEGIN EXCLUSIVE")
    started, outcome = threading.Event(), {}

    def reserve():
        with v.open(demo) as p:
            started.set()
            try:
                outcome["id"] = p.new_id("cpu")
            except v.Error as e:
                outcome["error"] = e

    worker = threading.Thread(target=reserve)
    worker.start()
    started.wait()
    threading.Event().wait(0.3)
    holder.execute("ROLLBACK")
    holder.close()
    worker.join()
    assert "error" not in outcome, outcome.get("error")


def test_one_project_shared_by_threads(demo):
    with v.open(demo) as p:
        before = p.new_id("unit", 0)
        with ThreadPoolExecutor(8) as pool:
            firsts = list(pool.map(lambda _: p.new_id("unit", 3), range(64)))
        assert sorted(firsts) == list(range(before, before + 3 * 64, 3))
        assert p.new_id("unit", 0) == before + 3 * 64


def test_projects_in_parallel_threads(demo):
    def work(n):
        with v.open(demo) as p:
            cpu = p.new_id("cpu")
            p.write("Station", [v.Station(cpu_id=cpu, cpu_type_name=f"VX-{n}", relay_unit_id=-1)])
            return cpu, [s.cpu_type_name for s in p.stations(cpu=cpu)]

    with ThreadPoolExecutor(6) as pool:
        results = list(pool.map(work, range(24)))
    assert len({cpu for cpu, _ in results}) == 24
    assert all(names == [f"VX-{n}"] for n, (_, names) in enumerate(results))
