// create, exists, check, download, upload, rebuild: the calls on a folder's
// whole share database.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace varnelpy {

struct CheckResult {
    bool sound;
    std::optional<std::string> reason;  // set when not sound
};

void RegisterFiles(pybind11::module_& module);

}  // namespace varnelpy
