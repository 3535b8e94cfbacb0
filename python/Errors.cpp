#include "Errors.h"

#include <pybind11/pybind11.h>

#include <array>
#include <cstring>
#include <utility>

namespace py = pybind11;

namespace varnelpy {
namespace {

struct StatusMeaning {
    std::uint32_t status;
    ErrorKind kind;
    const char* text;
};

// The statuses a caller can act on; others are engine errors.
constexpr std::array<StatusMeaning, 16> kMeanings{{
    {kStatusAbsent, ErrorKind::NotFound, "not found"},
    {3024, ErrorKind::NotFound, "the file does not exist"},
    {3044, ErrorKind::NotFound, "the folder does not exist"},
    {3021, ErrorKind::NotFound, "no such row"},
    {3061, ErrorKind::General, "the table has no such field"},
    {3026, ErrorKind::General, "not enough space on disk"},
    {3043, ErrorKind::General, "disk or network error"},
    {3218, ErrorKind::Busy, "another program holds the file locked"},
    {3260, ErrorKind::Busy, "the table is locked by another program"},
    {3027, ErrorKind::NotPermitted, "the file or its folder cannot be written"},
    {3051, ErrorKind::NotPermitted, "the file cannot be opened for the access asked"},
    {3049, ErrorKind::Damaged, "the file is damaged or cut short"},
    {3078, ErrorKind::Damaged, "the file lacks the share database's tables"},
    {3343, ErrorKind::Damaged, "the file is not a share database"},
    {kStatusFieldTooSmall, ErrorKind::General, "the text is too long for its field"},
    {3204, ErrorKind::General, "the database already exists"},
}};

std::pair<ErrorKind, std::string> Meaning(const char* operation, std::uint32_t status) {
    if (status == kStatusAbsent && std::strcmp(operation, "ClearShareDBData") == 0)
        return {ErrorKind::NotPermitted, "the table is guarded and the password was not accepted"};
    for (const StatusMeaning& m : kMeanings)
        if (m.status == status) return {m.kind, m.text};
    if (status == kStatusNumericOverflow) return {ErrorKind::General, "the number is outside the field's range"};
    return {ErrorKind::General, "engine error"};
}

// The Python classes, created once by RegisterErrors and kept for the life
// of the interpreter (module objects are never unloaded).
struct Classes {
    PyObject* error = nullptr;
    PyObject* notFound = nullptr;
    PyObject* busy = nullptr;
    PyObject* notPermitted = nullptr;
    PyObject* damaged = nullptr;

    PyObject* of(ErrorKind kind) const {
        switch (kind) {
            case ErrorKind::NotFound:
                return notFound;
            case ErrorKind::Busy:
                return busy;
            case ErrorKind::NotPermitted:
                return notPermitted;
            case ErrorKind::Damaged:
                return damaged;
            case ErrorKind::General:
                break;
        }
        return error;
    }
};
Classes g_classes;

PyObject* NewClass(py::module_& module, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = std::string("varnelnetdb.") + name;
    PyObject* cls = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (cls == nullptr) throw py::error_already_set();
    module.add_object(name, py::reinterpret_borrow<py::object>(cls));
    return cls;
}

void Raise(const StatusError& e) {
    auto cls = py::reinterpret_borrow<py::object>(g_classes.of(e.kind()));
    py::object instance = cls(e.what());
    instance.attr("status") = e.status();
    instance.attr("operation") = e.operation();
    PyErr_SetObject(cls.ptr(), instance.ptr());
}

}  // namespace

StatusError::StatusError(ErrorKind kind, std::string operation, std::uint32_t status, const std::string& message)
    : std::runtime_error(message), m_kind(kind), m_operation(std::move(operation)), m_status(status) {}

void Check(const char* operation, std::uint32_t status) {
    if (status == 0) return;
    auto [kind, text] = Meaning(operation, status);
    throw StatusError(kind, operation, status,
                      std::string(operation) + " failed with status " + std::to_string(status) + ": " + text);
}

void Fail(ErrorKind kind, const std::string& operation, const std::string& message) {
    throw StatusError(kind, operation, 0, operation + ": " + message);
}

void RegisterErrors(py::module_& module) {
    g_classes.error = NewClass(module, "Error", PyExc_Exception,
                               "A failed operation: .status is its status (0 when none was returned), "
                               ".operation the library operation or the module's call that failed.");
    g_classes.notFound =
        NewClass(module, "NotFound", g_classes.error, "What was sought is absent: a row, a file, a folder.");
    g_classes.busy = NewClass(module, "Busy", g_classes.error, "Another program holds the file locked.");
    g_classes.notPermitted = NewClass(module, "NotPermitted", g_classes.error,
                                      "The file cannot be opened or written, or a guarded table was cleared "
                                      "without its password.");
    g_classes.damaged =
        NewClass(module, "Damaged", g_classes.error, "The file is damaged, foreign or lacks the share tables.");
    // NOLINTNEXTLINE(performance-unnecessary-value-param): pybind11's translator type takes it by value.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const StatusError& e) {
            Raise(e);
        }
    });
}

}  // namespace varnelpy
