#include "GraphPage.h"

#include <fstream>

#include "Convert.h"
#include "GraphPageAssets.h"
#include "Messages.h"

namespace netdb {
namespace {

// The script's hash as the policy writes it: base64 of the digest.
std::string HexToBase64(const std::string& hex) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63U] : '=';
    }
    return out;
}

// JSON that cannot end its script element or open markup: '<', '>' and '&'
// (only ever inside strings) are written as escapes. (The file's code page
// holds neither of the two line separators that JavaScript once took for
// line ends.)
std::string ScriptSafe(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}

Json Fields(const TableDesc& table) {
    Json fields = Json::array();
    for (const FieldDesc& f : table.fields) fields.push_back(Json::array({f.name, TypeName(f.type)}));
    return fields;
}

// Each record as an array of its values in field order: the field names
// once, not per row, keep a large project's page small.
template <typename Record>
Json Values(const TableDesc& table, const std::vector<Record>& records) {
    Json rows = Json::array();
    for (const Record& r : records) {
        Json row = Json::array();
        for (const FieldDesc& f : table.fields) row.push_back(FieldToJson(f, reinterpret_cast<const std::byte*>(&r)));
        rows.push_back(std::move(row));
    }
    return rows;
}

Json Network(const GraphNetwork& n) {
    Json entries = Json::array();
    for (const StationEntry& e : n.stations) entries.push_back(Json::array({+e.station.lCpuID, +e.unit.lUnitID}));
    Json units = Json::array();
    for (const auto* u : n.units) units.push_back(+u->lUnitID);
    return Json{{"kind", n.kind == NetworkKind::Zenring ? "zenring" : "cclink"},
                {"key", n.key},
                {"asked", n.askedUnit},
                {"owner", n.ownerCpu},
                {"total", n.total},
                {"stations", std::move(entries)},
                {"units", std::move(units)}};
}

Json PageData(const GraphProject& project) {
    const TableDesc& station = *FindTable("Station");
    const TableDesc& unit = *FindTable("Unit");
    Json networks = Json::array();
    for (const auto& n : project.networks) networks.push_back(Network(n));
    // The units and CPUs the library entries name, as the library gave them
    // (a CC-Link entry's unit is the station's own CC-Link unit).
    Json relayed = Json::array();
    for (const auto& [u, cpus] : project.relayed) relayed.push_back(Json::array({u, cpus}));
    return Json{{"host", project.host},
                {"fields", {{"Station", Fields(station)}, {"Unit", Fields(unit)}}},
                {"stations", Values(station, project.stations)},
                {"units", Values(unit, project.units)},
                {"networks", std::move(networks)},
                {"relayed", std::move(relayed)}};
}

}  // namespace

std::string BuildPage(const GraphProject& project) {
    const std::string policy = "default-src 'none'; script-src 'sha256-" + HexToBase64(page::kScriptSha256) +
                               "'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += R"(<meta http-equiv="Content-Security-Policy" content=")" + policy + "\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>netdb network: " + std::to_string(project.stations.size()) + " CPUs</title>\n";
    html += "<style>" + std::string(page::kStyle) + "</style>\n</head>\n<body>\n";
    html += "<noscript>This page draws the network with its own script; allow it to run.</noscript>\n";
    html += R"(<script type="application/json" id="netdb-data">)" +
            ScriptSafe(PageData(project).dump(-1, ' ', false, Json::error_handler_t::replace)) + "</script>\n";
    html += "<script>" + std::string(page::kScript) + "</script>\n</body>\n</html>\n";
    return html;
}

void WritePage(const GraphProject& project, const std::string& path) {
    const std::string html = BuildPage(project);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << html;
    out.close();
    if (!out) throw FileError(path, "cannot write");
}

}  // namespace netdb
