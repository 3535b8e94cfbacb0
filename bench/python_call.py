"""The cost of one Python call against the same call from C++.

Usage: python_call.py CALL_COST NETDB [N]: builds the demo project with NETDB,
then times p.host (GetHostStation) and p.unit(1) (GetShareDBData, counted then
read) N times through the module and through CALL_COST (bench/call_cost.cpp)
on the same file, and prints nanoseconds per call and their ratio. The
module is imported from PYTHONPATH."""

import subprocess
import sys
import tempfile
import time

import varnelnetdb


def per_call(call, n):
    start = time.perf_counter_ns()
    for _ in range(n):
        call()
    return (time.perf_counter_ns() - start) / n


def main(call_cost, netdb, n=20000):
    n = int(n)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([netdb, "demo", folder], check=True, capture_output=True)
        out = subprocess.run([call_cost, folder, "1", str(n)], check=True, capture_output=True, text=True).stdout
        cpp = {name: float(ns) for name, ns in (line.split() for line in out.splitlines())}
        with varnelnetdb.open(folder) as p:
            python = {"GetHostStation": per_call(lambda: p.host, n),
                      "GetShareDBData": per_call(lambda: p.unit(1), n)}
    print("Python call against the same call from C++ (ns per call, %d calls)" % n)
    print("%-16s %10s %10s %8s" % ("operation", "C++", "Python", "ratio"))
    for name in cpp:
        print("%-16s %10.0f %10.0f %8.2f" % (name, cpp[name], python[name], python[name] / cpp[name]))


if __name__ == "__main__":
    main(*sys.argv[1:])
