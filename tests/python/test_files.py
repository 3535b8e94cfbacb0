"""The calls on whole files: create, exists, check, download, upload, rebuild."""

import os
import sqlite3

import pytest

import varnelnetdb as v
from conftest import netdb


def test_create_exists_check(tmp_path):
    folder = str(tmp_path)
    assert not v.exists(folder)
    with pytest.raises(v.NotFound):
        v.check(folder)
    v.create(folder)
    assert v.exists(folder)
    result = v.check(folder)
    assert result and result.sound and result.reason is None
    with v.open(folder) as p:
        assert p.stations() == [] and p.host == netdb("host", folder, "--json")["CPU ID"]


def test_unsound_copy(tmp_path):
    (tmp_path / "NetworkInformation.mdb").write_bytes(b"\0" * 4096)
    result = v.check(str(tmp_path))
    assert not result and not result.sound and "status 3343" in result.reason, result.reason


def test_check_of_a_locked_file_is_busy(demo):
    holder = sqlite3.connect(os.path.join(demo, "NetworkInformation.mdb"), isolation_level=None)
    holder.execute("BEGIN EXCLUSIVE")
    try:
        with pytest.raises(v.Busy):
            v.check(demo)
    finally:
        holder.execute("ROLLBACK")
        holder.close()
    assert v.check(demo)


@pytest.mark.parametrize("fmt", ["sqlite", "jet3"])
def test_download_upload_rebuild(demo, tmp_path, fmt):
    copy = tmp_path / "copy"
    copy.mkdir()
    v.download(demo, str(copy), format=fmt)
    assert v.exists(str(copy))
    head = (copy / "NetworkInformation.mdb").read_bytes()[:16]
    assert head.startswith(b"SQLite format 3") == (fmt == "sqlite")
    if fmt == "jet3":
        return
    target = tmp_path / "target"
    target.mkdir()
    v.create(str(target))
    v.upload(str(target), str(copy))
    v.rebuild(str(target))
    assert netdb("show", str(target), "Unit", "--json") == netdb("show", demo, "Unit", "--json")
    with pytest.raises(ValueError):
        v.download(demo, str(copy), format="csv")
    with pytest.raises(v.NotFound):
        v.upload(str(target), str(tmp_path / "none"))
