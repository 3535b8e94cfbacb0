// The module's calls on whole database files, each through a handler of its
// own over the folder, without the interpreter lock.
#include "Files.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <VarnelNetDB/ShareDBKinds.h>

#include "Errors.h"
#include "Host.h"

namespace py = pybind11;

namespace varnelpy {
namespace {

constexpr const char* kCopyFormatVariable = "VARNEL_DAO_COPY_FORMAT";
using varnel::kDBNetworkInformation;

// A status 1 of a file operation: the folder holds no share database.
void CheckFile(const char* operation, std::uint32_t status, const std::string& folder) {
    if (status == kStatusAbsent)
        throw StatusError(ErrorKind::NotFound, operation, status,
                          std::string(operation) + " failed with status 1: no NetworkInformation.mdb in " + folder);
    Check(operation, status);
}

bool Exists(Session& s, const std::string& folder) {
    std::int32_t present = 0;
    auto copy = WritableCopy(folder);
    Check("IsExistShareDataBase", s.h().IsExistShareDataBase(kDBNetworkInformation, copy.get(), &present));
    return present != 0;
}

// The engine reads the copy format from the environment when it copies:
// downloads set it one at a time and put the caller's value back.
std::mutex g_copyFormatMutex;

class CopyFormat {
public:
    explicit CopyFormat(const std::string& format) : m_lock(g_copyFormatMutex) {
        if (const char* before = std::getenv(kCopyFormatVariable)) m_before = before;
        ::setenv(kCopyFormatVariable, format.c_str(), 1);
    }
    ~CopyFormat() {
        if (m_before)
            ::setenv(kCopyFormatVariable, m_before->c_str(), 1);
        else
            ::unsetenv(kCopyFormatVariable);
    }
    CopyFormat(const CopyFormat&) = delete;
    CopyFormat& operator=(const CopyFormat&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
    std::optional<std::string> m_before;
};

// Why CheckDataBase found the folder's file unsound, told by a read of the
// same file through another handler: a file another program holds locked
// is busy, not unsound (Busy is thrown); otherwise the read's failure is the
// reason.
std::string UnsoundReason(const std::string& folder) {
    try {
        Session probe(folder);
        probe.Open();
        std::int32_t cpu = 0;
        Check("GetHostStation", probe.h().GetHostStation(&cpu));
    } catch (const StatusError& e) {
        if (e.kind() == ErrorKind::Busy) throw;
        return e.what();
    }
    return "it opens, but the check's query failed";
}

}  // namespace

void RegisterFiles(py::module_& module) {
    py::class_<CheckResult>(module, "CheckResult", "The answer of check(): true when the file is sound.")
        .def_readonly("sound", &CheckResult::sound)
        .def_readonly("reason", &CheckResult::reason, "Why the file is not sound; None when it is.")
        .def("__bool__", [](const CheckResult& r) { return r.sound; })
        .def("__repr__", [](const CheckResult& r) {
            return "CheckResult(sound=" + std::string(r.sound ? "True" : "False") +
                   ", reason=" + std::string(py::repr(py::cast(r.reason))) + ")";
        });

    module.def(
        "create",
        [](const std::string& folder) {
            py::gil_scoped_release unlocked;
            Session s(folder);
            Check("CreateShareDataBase", s.h().CreateShareDataBase(kDBNetworkInformation));
        },
        py::arg("folder"), "Makes the folder's NetworkInformation.mdb.");
    module.def(
        "exists",
        [](const std::string& folder) {
            py::gil_scoped_release unlocked;
            Session s(folder);
            return Exists(s, folder);
        },
        py::arg("folder"), "Whether the folder holds a NetworkInformation.mdb.");
    module.def(
        "check",
        [](const std::string& folder) {
            py::gil_scoped_release unlocked;
            Session s(folder);
            std::int32_t sound = 0;
            auto copy = WritableCopy(folder);
            CheckFile("CheckDataBase", s.h().CheckDataBase(kDBNetworkInformation, copy.get(), &sound), folder);
            if (sound != 0) return CheckResult{true, std::nullopt};
            return CheckResult{false, UnsoundReason(folder)};
        },
        py::arg("folder"), "Whether the folder's share database is sound.");
    module.def(
        "download",
        [](const std::string& folder, const std::string& to, const std::string& format) {
            if (format != "sqlite" && format != "jet3")
                throw py::value_error(R"(format is "sqlite" or "jet3", not ")" + format + '"');
            py::gil_scoped_release unlocked;
            Session s(folder);
            auto copy = WritableCopy(to);
            CopyFormat chosen(format);
            CheckFile("DownLoadDataBase", s.h().DownLoadDataBase(kDBNetworkInformation, copy.get()), folder);
        },
        py::arg("folder"), py::arg("to"), py::arg("format") = "sqlite",
        "Copies the folder's share database into the folder `to`.");
    module.def(
        "upload",
        [](const std::string& folder, const std::string& source) {
            py::gil_scoped_release unlocked;
            Session s(folder);
            if (!Exists(s, source))
                Fail(ErrorKind::NotFound, "UpLoadDataBase", "no NetworkInformation.mdb in " + source);
            auto copy = WritableCopy(source);
            CheckFile("UpLoadDataBase", s.h().UpLoadDataBase(kDBNetworkInformation, copy.get()), source);
        },
        py::arg("folder"), py::arg("source"), "Replaces the folder's share database by the one in `source`.");
    module.def(
        "rebuild",
        [](const std::string& folder) {
            py::gil_scoped_release unlocked;
            Session s(folder);
            CheckFile("RemodelDataBase", s.h().RemodelDataBase(kDBNetworkInformation), folder);
        },
        py::arg("folder"), "Rebuilds the folder's share database in place.");
}

}  // namespace varnelpy
