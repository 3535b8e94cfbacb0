/*
 * Turns rows of text cells into aligned text, CSV or JSON. ToTextTable makes such a table from
 * packed records; Print then narrows it to the wanted columns and passes the result to the printer
 * for the chosen format. The numeric flags travel with the columns and decide both the alignment
 * in text and the type of a value in JSON. Headers, numeric flags and the cells of each row must
 * match in number and order, since they are indexed together.
 */
#include "TextTable.h"

#include <algorithm>
#include <cctype>

#include "Convert.h"

namespace netdb {
namespace {

// Display width in code points (UTF-8 continuation bytes do not count).
std::size_t Width(const std::string& s) {
    // Continuation bytes have the form 10xxxxxx, so "é", the bytes C3 A9, counts as 1.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Quotes a field only where a reader would otherwise split or misread it: a"b becomes "a""b",
// while plain and empty text goes out as it is. The delimiter counts too, so the same text may be
// quoted with one delimiter and not with another.
std::string CsvField(const std::string& s, char delimiter) {
    if (s.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos) return s;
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
        // No cell may be wider than its column: the subtraction is unsigned and would wrap to a
        // huge length. PrintAligned sees to this by measuring headers and rows first.
        const std::string pad(widths[c] - Width(cells[c]), ' ');
        if (c) line += "  ";
        line += numeric[c] ? pad + cells[c] : cells[c] + pad;
    }
    // Drops the padding after the last cell. On a line of blanks the search gives npos, npos + 1
    // is 0, and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
}

bool SameColumn(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::size_t ColumnIndex(const TextTable& table, const std::string& name) {
    for (std::size_t c = 0; c < table.headers.size(); ++c)
        if (SameColumn(table.headers[c], name)) return c;
    // The message lists all headers, JSON-only ones included, since those may be chosen by name.
    std::string list;
    for (const std::string& h : table.headers) list += (list.empty() ? "" : ", ") + h;
    throw ToolError("no column \"" + name + "\" (the columns: " + list + ")", kExitUsage);
}

// The table with only the chosen columns (all when none is chosen), and
// without the JSON-only ones unless for JSON.
TextTable Selected(const TextTable& table, const std::vector<std::string>& columns, bool json) {
    std::vector<std::size_t> keep;
    keep.reserve(std::max(columns.size(), table.headers.size()));
    // Chosen columns keep the order in which they were asked for, and a JSON-only column asked for
    // by name is shown in any format.
    for (const std::string& name : columns) keep.push_back(ColumnIndex(table, name));
    // The jsonOnly list may be shorter than the headers or empty; a column past its end is shown
    // everywhere.
    if (columns.empty())
        for (std::size_t c = 0; c < table.headers.size(); ++c)
            if (json || c >= table.jsonOnly.size() || !table.jsonOnly[c]) keep.push_back(c);
    TextTable out;
    for (std::size_t c : keep) {
        out.headers.push_back(table.headers[c]);
        out.numeric.push_back(table.numeric[c]);
    }
    for (const auto& row : table.rows) {
        std::vector<std::string> cells;
        cells.reserve(keep.size());
        for (std::size_t c : keep) cells.push_back(row[c]);
        out.rows.push_back(std::move(cells));
    }
    return out;
}

}  // namespace

TextTable ToTextTable(const Rows& rows) {
    TextTable table;
    for (const FieldDesc& f : rows.table->fields) {
        table.headers.emplace_back(f.name);
        // Booleans count as numeric too, so the text FieldToText gives for them must parse as JSON
        // for PrintJson.
        table.numeric.push_back(f.type != FieldType::Text);
    }
    for (std::size_t i = 0; i < rows.count(); ++i) {
        std::vector<std::string> cells;
        for (const FieldDesc& f : rows.table->fields) cells.push_back(FieldToText(f, rows.at(i)));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

void PrintAligned(std::ostream& out, const TextTable& table, bool header) {
    // Headers count towards the widths even when they are not printed, so the columns stand alike
    // with and without them.
    std::vector<std::size_t> widths;
    for (const std::string& h : table.headers) widths.push_back(Width(h));
    for (const auto& row : table.rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
    if (header) {
        PrintLine(out, table.headers, widths, table.numeric);
        std::vector<std::string> rule;
        rule.reserve(widths.size());
        for (std::size_t w : widths) rule.emplace_back(w, '-');
        PrintLine(out, rule, widths, table.numeric);
    }
    for (const auto& row : table.rows) PrintLine(out, row, widths, table.numeric);
}

void PrintCsv(std::ostream& out, const TextTable& table, const Output& output) {
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            out << (c ? std::string(1, output.delimiter) : std::string()) << CsvField(cells[c], output.delimiter);
        out << (output.crlf ? "\r\n" : "\n");
    };
    if (output.header) line(table.headers);
    for (const auto& row : table.rows) line(row);
}

void PrintJson(std::ostream& out, const TextTable& table, bool lines) {
    // A numeric cell "12" becomes the number 12, a text cell "12" stays a string, and an empty
    // numeric cell becomes an empty string, as parsing it would throw. With no rows, the array
    // form still prints [], the line form nothing.
    Json array = Json::array();
    for (const auto& row : table.rows) {
        Json object = Json::object();
        for (std::size_t c = 0; c < row.size(); ++c)
            object[table.headers[c]] = table.numeric[c] && !row[c].empty() ? Json::parse(row[c]) : Json(row[c]);
        if (lines)
            out << object.dump() << '\n';
        else
            array.push_back(std::move(object));
    }
    if (!lines) out << array.dump(2) << '\n';
}

void Print(std::ostream& out, const TextTable& table, const Output& output) {
    const bool json = output.format == Format::Json || output.format == Format::Jsonl;
    // Selection happens once, before the switch, so an unknown column fails before anything is
    // printed.
    const TextTable shown = Selected(table, output.columns, json);
    switch (output.format) {
        case Format::Text:
            PrintAligned(out, shown, output.header);
            break;
        case Format::Csv:
            PrintCsv(out, shown, output);
            break;
        case Format::Json:
        case Format::Jsonl:
            PrintJson(out, shown, output.format == Format::Jsonl);
            break;
    }
}

// Prints a single value that may be absent: an empty line in text, an empty field in CSV, null in
// JSON. The JSON object is built here because PrintJson would turn the empty cell into a string.
void PrintValue(std::ostream& out, const std::string& name, std::optional<std::int32_t> value, const Output& output) {
    const std::string text = value ? std::to_string(*value) : "";
    switch (output.format) {
        case Format::Text:
            out << text << '\n';
            break;
        case Format::Csv:
            PrintCsv(out, TextTable{{name}, {true}, {{text}}, {}}, output);
            break;
        case Format::Json:
        case Format::Jsonl: {
            Json object = Json::object();
            object[name] = value ? Json(*value) : Json(nullptr);
            out << (output.format == Format::Jsonl ? object.dump() : object.dump(2)) << '\n';
            break;
        }
    }
}

}  // namespace netdb
