/*
 * Turns packed records into text cells once, then lays the cells out as an aligned table, CSV or
 * JSON. ToTextTable makes one header and one numeric flag per field and one row of cells per
 * record, and the printers index the three side by side, so their lengths must agree. Print picks
 * the printer from the Output it is given. PrintValue makes the same choice for a single number
 * and borrows PrintCsv for its CSV form.
 */
#include "TextTable.h"

#include <algorithm>

#include "Convert.h"

namespace netdb {
namespace {

// Display width in code points (UTF-8 continuation bytes do not count).
std::size_t Width(const std::string& s) {
    // The letter é is stored as the bytes C3 A9: A9 masked with C0 gives 80 and is skipped, so the
    // width is 1 and not 2.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CsvField(const std::string& s) {
    // A field without these four characters goes out as it is; a"b is written as "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void PrintLine(std::ostream& out, const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
               const std::vector<bool>& numeric) {
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // The subtraction is unsigned, so widths[c] must be at least the width of the cell.
        // PrintAligned ensures this by taking the maximum over the header and the rows.
        const std::string pad(widths[c] - Width(cells[c]), ' ');
        if (c) line += "  ";
        line += numeric[c] ? pad + cells[c] : cells[c] + pad;
    }
    // On a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
}

}  // namespace

TextTable ToTextTable(const Rows& rows) {
    TextTable table;
    for (const FieldDesc& f : rows.table->fields) {
        table.headers.emplace_back(f.name);
        table.numeric.push_back(f.type != FieldType::Text);
    }
    for (std::size_t i = 0; i < rows.count(); ++i) {
        std::vector<std::string> cells;
        for (const FieldDesc& f : rows.table->fields) cells.push_back(FieldToText(f, rows.at(i)));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

void PrintAligned(std::ostream& out, const TextTable& table) {
    std::vector<std::size_t> widths;
    for (const std::string& h : table.headers) widths.push_back(Width(h));
    for (const auto& row : table.rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
    PrintLine(out, table.headers, widths, table.numeric);
    std::vector<std::string> rule;
    for (std::size_t w : widths) rule.emplace_back(w, '-');
    PrintLine(out, rule, widths, table.numeric);
    for (const auto& row : table.rows) PrintLine(out, row, widths, table.numeric);
}

void PrintCsv(std::ostream& out, const TextTable& table, bool crlf) {
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) out << (c ? "," : "") << CsvField(cells[c]);
        out << (crlf ? "\r\n" : "\n");
    };
    line(table.headers);
    for (const auto& row : table.rows) line(row);
}

void PrintJson(std::ostream& out, const TextTable& table) {
    Json array = Json::array();
    for (const auto& row : table.rows) {
        Json object = Json::object();
        // A numeric cell is parsed to become a JSON number. An empty one would not parse, so it is
        // stored as an empty string.
        for (std::size_t c = 0; c < row.size(); ++c)
            object[table.headers[c]] = table.numeric[c] && !row[c].empty() ? Json::parse(row[c]) : Json(row[c]);
        array.push_back(std::move(object));
    }
    out << array.dump(2) << '\n';
}

void Print(std::ostream& out, const TextTable& table, const Output& output) {
    switch (output.format) {
        case Format::Text:
            PrintAligned(out, table);
            break;
        case Format::Csv:
            PrintCsv(out, table, output.crlf);
            break;
        case Format::Json:
            PrintJson(out, table);
            break;
    }
}

void PrintValue(std::ostream& out, const std::string& name, std::optional<std::int32_t> value, const Output& output) {
    // A missing value becomes empty text for the first two formats; the JSON branch tests the
    // optional itself to write null.
    const std::string text = value ? std::to_string(*value) : "";
    switch (output.format) {
        case Format::Text:
            out << text << '\n';
            break;
        case Format::Csv:
            PrintCsv(out, TextTable{{name}, {true}, {{text}}}, output.crlf);
            break;
        case Format::Json: {
            Json object = Json::object();
            object[name] = value ? Json(*value) : Json(nullptr);
            out << object.dump(2) << '\n';
            break;
        }
    }
}

}  // namespace netdb
