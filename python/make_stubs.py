"""Writes the package's stubs: the template with one class per record,
taken from the built module (so from the record layouts), in place of
@@RECORDS@@. Usage: make_stubs.py TEMPLATE OUTPUT (the package importable)."""

import os
import sys

# The package beside this script is the source, not the built one.
_here = os.path.dirname(os.path.abspath(__file__))
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != _here]
import varnelnetdb  # noqa: E402

KINDS = {bool: "bool", int: "int", str: "str"}


def record_stub(cls):
    blank = cls()
    names = [n for n in dir(cls) if isinstance(getattr(cls, n, None), property)]
    by_field = {getattr(cls, n).__doc__.splitlines()[-1].strip(): n for n in names}
    lines = [f"class {cls.__name__}(Record):", f'    """A row of the table "{cls.table}"."""']
    for field in cls.fields:
        attribute = by_field[field]
        kind = KINDS[type(getattr(blank, attribute))]
        lines += [f"    {attribute}: {kind}", f'    """"{field}"."""']
    arguments = ", ".join(f"{by_field[f]}: {KINDS[type(getattr(blank, by_field[f]))]} = ..." for f in cls.fields)
    lines += [f"    def __init__(self, *, {arguments}) -> None:",
              '        """Every field zero or empty, then the keywords; ranges and text widths are checked."""',
              "    @staticmethod",
              f"    def from_dict(values: Mapping[str, Any]) -> {cls.__name__}:",
              '        """A record from a mapping keyed by field names or attribute names."""']
    return "\n".join(lines)


def main(template, output):
    records = [varnelnetdb.Station, varnelnetdb.Unit, varnelnetdb.Drive, varnelnetdb.File, varnelnetdb.Cnct,
               varnelnetdb.Host]
    text = open(template, encoding="utf-8").read().replace("@@RECORDS@@", "\n\n".join(map(record_stub, records)))
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main(*sys.argv[1:])
