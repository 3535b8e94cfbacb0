"""The share database of a controller project's network configuration.

The module reaches the plug-in _VarnelNetDB.so as a C++ host does: every call
goes through the library's operations, with their answers and statuses.

    import varnelnetdb
    with varnelnetdb.open("/tmp/demo") as p:
        for station in p.stations():
            print(station.cpu_id, station.cpu_type_name)
"""

from ._varnelnetdb import (
    Busy,
    CheckResult,
    Cnct,
    Damaged,
    Drive,
    Error,
    File,
    Host,
    IdKind,
    Network,
    NotFound,
    NotPermitted,
    Project,
    Record,
    Station,
    Table,
    Unit,
    __version__,
    check,
    create,
    download,
    exists,
    open,
    plugin_path,
    rebuild,
    upload,
)

__all__ = [
    "Busy",
    "CheckResult",
    "Cnct",
    "Damaged",
    "Drive",
    "Error",
    "File",
    "Host",
    "IdKind",
    "Network",
    "NotFound",
    "NotPermitted",
    "Project",
    "Record",
    "Station",
    "Table",
    "Unit",
    "check",
    "create",
    "download",
    "exists",
    "open",
    "plugin_path",
    "rebuild",
    "upload",
]
