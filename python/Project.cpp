#include "Project.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Errors.h"
#include "Host.h"
#include "Records.h"

namespace py = pybind11;

namespace varnelpy {
namespace {

using Bytes = std::vector<std::byte>;

std::size_t Count(std::int32_t n) {
    return static_cast<std::size_t>(std::max(n, 0));
}

// The identifiers of a kind's table, duplicates removed (first place kept).
std::vector<std::int32_t> AllIds(Session& s, std::uint16_t idKind) {
    std::int32_t count = 0;
    Check("GetAllID", s.h().GetAllID(idKind, nullptr, &count));
    std::vector<std::int32_t> ids(Count(count));
    if (ids.empty()) return ids;
    std::int32_t read = count;
    Check("GetAllID", s.h().GetAllID(idKind, ids.data(), &read));
    ids.resize(std::min(ids.size(), Count(read)));
    std::unordered_set<std::int32_t> seen;
    std::erase_if(ids, [&](std::int32_t id) { return !seen.insert(id).second; });
    return ids;
}

// GetShareDBData: counted with a null array, then read into one that size.
Bytes ReadRows(Session& s, const varnel::RecordLayout& layout, std::uint16_t idKind, std::int32_t id) {
    std::int32_t count = 0;
    Check("GetShareDBData", s.h().GetShareDBData(layout.nTableKind, idKind, id, nullptr, &count));
    Bytes rows(Count(count) * layout.size);
    if (rows.empty()) return rows;
    std::int32_t read = count;
    Check("GetShareDBData", s.h().GetShareDBData(layout.nTableKind, idKind, id, rows.data(), &read));
    rows.resize(std::min(Count(count), Count(read)) * layout.size);
    return rows;
}

// A Python integer as a 32-bit argument of the interface.
std::int32_t Int32Argument(py::handle value) {
    if (!PyIndex_Check(value.ptr())) throw py::type_error("an identifier is an int");
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) throw py::error_already_set();
    const auto number = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    const long long id = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max())
        throw py::value_error("the identifier " + std::string(py::repr(value)) + " is outside 32 bits");
    return static_cast<std::int32_t>(id);
}

// The identifier kind by which a table's rows are enumerated and cleared.
std::uint16_t KeyKind(std::uint16_t tableKind) {
    switch (tableKind) {
        case varnel::kTableUnit:
            return varnel::kIDKindUnit;
        case varnel::kTableDrive:
        case varnel::kTableFile:
            return varnel::kIDKindDrive;
        default:
            return varnel::kIDKindCpu;
    }
}

// Every row the identifiers of the table's key kind reach: the interface has
// no "all rows" query. "Host" is read through GetHostStation.
Bytes ReadAll(Session& s, const varnel::RecordLayout& layout) {
    if (layout.nTableKind == varnel::kTableHost) {
        _STDBHOSTINFO host{-1};
        Check("GetHostStation", s.h().GetHostStation(&host.lCpuID));
        const auto* bytes = reinterpret_cast<const std::byte*>(&host);
        return {bytes, bytes + sizeof host};
    }
    const std::uint16_t key = KeyKind(layout.nTableKind);
    Bytes rows;
    for (std::int32_t id : AllIds(s, key)) {
        const Bytes some = ReadRows(s, layout, key, id);
        rows.insert(rows.end(), some.begin(), some.end());
    }
    return rows;
}

std::vector<std::int32_t> IdList(Session& s, const char* operation,
                                 std::uint32_t (Handler::*call)(std::int32_t, std::int32_t*, std::int32_t*),
                                 std::int32_t key) {
    std::int32_t count = 0;
    Check(operation, (s.h().*call)(key, nullptr, &count));
    std::vector<std::int32_t> ids(Count(count));
    if (ids.empty()) return ids;
    // GetCloneCpuID reads no capacity; GetCpuIDInStationFromRlyUnitID does.
    std::int32_t read = count;
    Check(operation, (s.h().*call)(key, ids.data(), &read));
    ids.resize(std::min(ids.size(), Count(read)));
    return ids;
}

// Arrays the library allocates with new[]; released here on every path.
template <typename Record>
using LibraryArray = std::unique_ptr<Record[]>;

template <typename Record>
Bytes BytesOf(const Record* records, std::int32_t count) {
    if (records == nullptr) return {};
    const auto* bytes = reinterpret_cast<const std::byte*>(records);
    return {bytes, bytes + Count(count) * sizeof(Record)};
}

struct NetworkCalls {
    const char* existence;
    std::uint32_t (Handler::*units)(std::int32_t, std::int32_t*, _STDBUNITINFO**);
    const char* total;
    std::uint32_t (Handler::*count)(std::int32_t, std::int32_t*);
    const char* stations;
    std::uint32_t (Handler::*list)(std::int32_t, std::int32_t*, _STDBSTATIONINFO**, _STDBUNITINFO**);
};

constexpr NetworkCalls kCCLink{"GetCCLinkExistenceCheck",       &Handler::GetCCLinkExistenceCheck,
                               "GetCCLinkTotalStationCount",    &Handler::GetCCLinkTotalStationCount,
                               "GetStationOfCCLinkInformation", &Handler::GetStationOfCCLinkInformation};
constexpr NetworkCalls kZenring{"GetZENRINGExistenceCheck",       &Handler::GetZENRINGExistenceCheck,
                                "GetZenringTotalStationCount",    &Handler::GetZenringTotalStationCount,
                                "GetStationOfZenringInformation", &Handler::GetStationOfZenringInformation};

const varnel::RecordLayout& StationLayout() {
    return LayoutOf(varnel::kTableStation);
}
const varnel::RecordLayout& UnitLayout() {
    return LayoutOf(varnel::kTableUnit);
}

// The handler behind a Project, shared with its network views.
class Core {
public:
    explicit Core(const std::string& folder) {
        py::gil_scoped_release unlocked;
        auto session = std::make_unique<Session>(folder);
        session->Open();
        m_session = std::move(session);
    }

    // Runs `work` on the session without the interpreter lock, one call at a
    // time. The project's lock is released before the interpreter lock is
    // taken back, so no thread holds one while waiting for the other.
    template <typename Work>
    auto Call(const char* operation, Work&& work) {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_session) Fail(ErrorKind::General, operation, "the project is closed");
        return work(*m_session);
    }

    void Close() {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session.reset();
    }
    bool Closed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_session;
    }
    std::string Folder() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_session ? m_session->folder() : std::string();
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<Session> m_session;
};

using CorePtr = std::shared_ptr<Core>;

struct Network {
    CorePtr core;
    const NetworkCalls* calls;

    py::list Units(std::int32_t cpuId) const {
        const Bytes units = core->Call(calls->existence, [&](Session& s) {
            std::int32_t count = 0;
            _STDBUNITINFO* raw = nullptr;
            const std::uint32_t status = (s.h().*calls->units)(cpuId, &count, &raw);
            LibraryArray<_STDBUNITINFO> owned(raw);
            Check(calls->existence, status);
            return BytesOf(owned.get(), count);
        });
        return ToPython(UnitLayout(), units.data(), units.size() / sizeof(_STDBUNITINFO));
    }

    std::int32_t Total(std::int32_t unitId) const {
        constexpr std::int32_t kUntouched = std::numeric_limits<std::int32_t>::min();
        const std::int32_t total = core->Call(calls->total, [&](Session& s) {
            std::int32_t value = kUntouched;
            Check(calls->total, (s.h().*calls->count)(unitId, &value));
            return value;
        });
        // The library leaves the total alone for a unit that is not of the
        // network's kind.
        if (total == kUntouched)
            Fail(ErrorKind::NotFound, calls->total, "unit " + std::to_string(unitId) + " is not on such a network");
        return total;
    }

    py::list Stations(std::int32_t unitId) const {
        auto [stations, units] = core->Call(calls->stations, [&](Session& s) {
            std::int32_t count = 0;
            _STDBSTATIONINFO* rawStations = nullptr;
            _STDBUNITINFO* rawUnits = nullptr;
            const std::uint32_t status = (s.h().*calls->list)(unitId, &count, &rawStations, &rawUnits);
            LibraryArray<_STDBSTATIONINFO> ownedStations(rawStations);
            LibraryArray<_STDBUNITINFO> ownedUnits(rawUnits);
            Check(calls->stations, status);
            if (!ownedStations || !ownedUnits) count = 0;
            return std::make_pair(BytesOf(ownedStations.get(), count), BytesOf(ownedUnits.get(), count));
        });
        py::list out;
        const std::size_t n = stations.size() / sizeof(_STDBSTATIONINFO);
        for (std::size_t i = 0; i < n; ++i)
            out.append(py::make_tuple(ToPython(StationLayout(), stations.data() + i * sizeof(_STDBSTATIONINFO)),
                                      ToPython(UnitLayout(), units.data() + i * sizeof(_STDBUNITINFO))));
        return out;
    }
};

class Project {
public:
    explicit Project(const std::string& folder) : m_core(std::make_shared<Core>(folder)) {}

    py::list Rows(py::handle table, py::handle field, py::handle value) {
        const varnel::RecordLayout& layout = LayoutOf(TableKind(table));
        if (value.is_none()) {
            if (!field.is_none()) throw py::type_error("rows(): a field needs a value");
            return Convert(layout, m_core->Call("GetShareDBData", [&](Session& s) { return ReadAll(s, layout); }));
        }
        const std::uint16_t idKind = field.is_none() ? KeyKind(layout.nTableKind) : IdKind(field);
        const std::int32_t id = Int32Argument(value);
        return Convert(layout,
                       m_core->Call("GetShareDBData", [&](Session& s) { return ReadRows(s, layout, idKind, id); }));
    }

    py::object Unit(std::int32_t unitId) {
        py::list found = Rows(py::str("Unit"), py::str("UNIT ID"), py::int_(unitId));
        if (found.empty()) Fail(ErrorKind::NotFound, "GetShareDBData", "no unit " + std::to_string(unitId));
        return found[0];
    }

    void Write(py::handle table, const py::iterable& rows) {
        const varnel::RecordLayout& layout = LayoutOf(TableKind(table));
        Bytes packed;
        for (py::handle row : rows) AppendPacked(layout, row, packed);
        const auto count = static_cast<std::int32_t>(packed.size() / layout.size);
        if (count == 0) return;
        m_core->Call("SetShareDBData", [&](Session& s) {
            Check("SetShareDBData", s.h().SetShareDBData(layout.nTableKind, packed.data(), count));
        });
    }

    void Clear(py::handle table, std::optional<std::int32_t> id, py::handle field,
               std::optional<std::string> password) {
        const std::uint16_t kind = TableKind(table);
        const std::uint16_t idKind = field.is_none() ? KeyKind(kind) : IdKind(field);
        std::unique_ptr<char[]> secret = password ? WritableCopy(*password) : nullptr;
        m_core->Call("ClearShareDBData", [&](Session& s) {
            Check("ClearShareDBData", s.h().ClearShareDBData(kind, secret.get(), idKind, id.value_or(-1)));
        });
        if (secret) std::fill_n(secret.get(), password->size(), '\0');
    }

    std::int32_t NewId(py::handle kind, std::int32_t count) {
        const std::uint16_t idKind = IdKind(kind);
        return m_core->Call("GetNewID", [&](Session& s) {
            std::int32_t first = 0;
            Check("GetNewID", s.h().GetNewID(idKind, count, &first));
            return first;
        });
    }

    std::int32_t Host() {
        return m_core->Call("GetHostStation", [](Session& s) {
            std::int32_t cpu = -1;
            Check("GetHostStation", s.h().GetHostStation(&cpu));
            return cpu;
        });
    }
    void SetHost(std::int32_t cpuId) {
        m_core->Call("ChangeHostStation",
                     [&](Session& s) { Check("ChangeHostStation", s.h().ChangeHostStation(cpuId)); });
    }

    using Setter = std::uint32_t (Handler::*)(std::int32_t, std::int32_t);
    void Update(const char* operation, Setter setter, std::int32_t key, std::int32_t value) {
        m_core->Call(operation, [&](Session& s) { Check(operation, (s.h().*setter)(key, value)); });
    }

    std::vector<std::int32_t> RelayCpus(std::int32_t unitId) {
        constexpr const char* kOperation = "GetCpuIDInStationFromRlyUnitID";
        return m_core->Call(kOperation, [&](Session& s) {
            return IdList(s, kOperation, &Handler::GetCpuIDInStationFromRlyUnitID, unitId);
        });
    }
    std::vector<std::int32_t> Clones(std::int32_t cpuId) {
        return m_core->Call("GetCloneCpuID",
                            [&](Session& s) { return IdList(s, "GetCloneCpuID", &Handler::GetCloneCpuID, cpuId); });
    }

    Network CCLink() const { return Network{m_core, &kCCLink}; }
    Network Zenring() const { return Network{m_core, &kZenring}; }

    void Close() { m_core->Close(); }
    bool Closed() { return m_core->Closed(); }
    std::string Folder() { return m_core->Folder(); }

private:
    static py::list Convert(const varnel::RecordLayout& layout, const Bytes& rows) {
        return ToPython(layout, rows.data(), rows.size() / layout.size);
    }

    CorePtr m_core;
};

}  // namespace

void RegisterProject(py::module_& module) {
    py::class_<Network>(module, "Network", "The topology questions of one kind of network.")
        .def("units", &Network::Units, py::arg("cpu_id"), "The CPU's units on networks of this kind.")
        .def("total", &Network::Total, py::arg("unit_id"), "The unit's total station count.")
        .def("stations", &Network::Stations, py::arg("unit_id"),
             "The stations on the unit's network, each as (Station, Unit).");

    py::class_<Project>(module, "Project", "An open share database; see varnelnetdb.open().")
        .def(
            "stations", [](Project& p, py::handle cpu) { return p.Rows(py::str("Station"), py::none(), cpu); },
            py::arg("cpu") = py::none())
        .def(
            "units",
            [](Project& p, py::handle cpu) {
                return p.Rows(py::str("Unit"), cpu.is_none() ? py::object(py::none()) : py::object(py::str("CPU ID")),
                              cpu);
            },
            py::arg("cpu") = py::none())
        .def("unit", &Project::Unit, py::arg("unit_id"))
        .def("rows", &Project::Rows, py::arg("table"), py::arg("field") = py::none(), py::arg("value") = py::none())
        .def("write", &Project::Write, py::arg("table"), py::arg("rows"))
        .def("clear", &Project::Clear, py::arg("table"), py::arg("id") = py::none(), py::kw_only(),
             py::arg("field") = py::none(), py::arg("password") = py::none())
        .def("new_id", &Project::NewId, py::arg("kind"), py::arg("count") = 1)
        .def_property("host", &Project::Host, &Project::SetHost)
        .def(
            "set_limit",
            [](Project& p, std::int32_t unitId, std::int32_t limit) {
                p.Update("SetDataToLimitInUnit", &Handler::SetDataToLimitInUnit, unitId, limit);
            },
            py::arg("unit_id"), py::arg("limit"))
        .def(
            "set_all_station_number",
            [](Project& p, std::int32_t unitId, std::int32_t total) {
                p.Update("SetDataToAllStationNumberInUnit", &Handler::SetDataToAllStationNumberInUnit, unitId, total);
            },
            py::arg("unit_id"), py::arg("all_station_number"))
        .def(
            "set_relay_unit",
            [](Project& p, std::int32_t cpuId, std::int32_t relayUnitId) {
                p.Update("SetDataToRlyUnitIDInStation", &Handler::SetDataToRlyUnitIDInStation, cpuId, relayUnitId);
            },
            py::arg("cpu_id"), py::arg("relay_unit_id"))
        .def("relay_cpus", &Project::RelayCpus, py::arg("unit_id"))
        .def("clones", &Project::Clones, py::arg("cpu_id"))
        .def_property_readonly("cclink", &Project::CCLink)
        .def_property_readonly("zenring", &Project::Zenring)
        .def_property_readonly("closed", &Project::Closed)
        .def_property_readonly("folder", &Project::Folder)
        .def("close", &Project::Close)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Project& p, py::handle, py::handle, py::handle) {
            p.Close();
            return false;
        });

    module.def(
        "open", [](const std::string& folder) { return Project(folder); }, py::arg("folder"),
        "Opens the folder's share database.");
}

}  // namespace varnelpy
