// varnelnetdb.Project: one handler over a folder's share database, opened by
// varnelnetdb.open(). Every call releases the interpreter lock and holds the
// project's own lock while the handler works, so one Project serves one call
// at a time and separate Projects run in parallel threads. close() (or the
// end of a `with` block) terminates the handler; a call after it raises
// varnelnetdb.Error.
#pragma once

#include <pybind11/pybind11.h>

namespace varnelpy {

void RegisterProject(pybind11::module_& module);

}  // namespace varnelpy
