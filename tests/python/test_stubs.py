"""The stubs installed beside the module describe what it has."""

import ast
import inspect
import os

import varnelnetdb

STUBS = os.path.join(os.path.dirname(varnelnetdb.__file__), "__init__.pyi")


def classes():
    tree = ast.parse(open(STUBS, encoding="utf-8").read())
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}, tree


def test_every_public_name_is_in_the_stubs():
    found, tree = classes()
    functions = {node.name for node in tree.body if isinstance(node, ast.FunctionDef)}
    assert set(varnelnetdb.__all__) <= set(found) | functions
    assert os.path.exists(os.path.join(os.path.dirname(STUBS), "py.typed"))


def test_record_stubs_follow_the_classes():
    found, _ = classes()
    for cls in [varnelnetdb.Station, varnelnetdb.Unit, varnelnetdb.Drive, varnelnetdb.File, varnelnetdb.Cnct,
                varnelnetdb.Host]:
        stub = found[cls.__name__]
        annotated = [n.target.id for n in stub.body if isinstance(n, ast.AnnAssign)]
        properties = [name for name, member in inspect.getmembers(cls) if isinstance(member, property)]
        assert sorted(annotated) == sorted(properties)
        assert len(annotated) == len(cls.fields)
        blank = cls()
        for node in (n for n in stub.body if isinstance(n, ast.AnnAssign)):
            assert type(getattr(blank, node.target.id)).__name__ == node.annotation.id
