// The extension _varnelnetdb, which the package varnelnetdb re-exports.
#include <pybind11/pybind11.h>

#include "Errors.h"
#include "Files.h"
#include "Host.h"
#include "Project.h"
#include "Records.h"

namespace py = pybind11;

PYBIND11_MODULE(_varnelnetdb, module) {
    module.doc() = "The share database of a controller project's network configuration, through the plug-in.";
    module.attr("__version__") = VARNEL_PYTHON_VERSION;
    varnelpy::RegisterErrors(module);
    varnelpy::RegisterRecords(module);
    varnelpy::RegisterFiles(module);
    varnelpy::RegisterProject(module);
    module.def(
        "plugin_path", [] { return varnelpy::Plugin::Get().path(); },
        "The path of the plug-in the module loaded (loading it on first use).");
}
