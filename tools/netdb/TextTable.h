// Plain-text and CSV rendering of rows.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Project.h"

namespace netdb {

struct TextTable {
    std::vector<std::string> headers;
    std::vector<bool> numeric;  // right-aligned columns
    std::vector<std::vector<std::string>> rows;
};

TextTable ToTextTable(const Rows& rows);

// Columns padded to their widest cell, two spaces apart, a rule under the
// header; numbers right-aligned. Trailing blanks are dropped.
void PrintAligned(std::ostream& out, const TextTable& table);

// RFC 4180 quoting (fields holding a comma, quote, CR or LF are quoted,
// quotes doubled); lines end in LF, as other database tools write them, or
// in CRLF when `crlf`.
void PrintCsv(std::ostream& out, const TextTable& table, bool crlf = false);

// One JSON array of objects keyed by the headers; numeric cells become
// numbers.
void PrintJson(std::ostream& out, const TextTable& table);

// How a command prints its answer: --csv, --json, --crlf.
enum class Format { Text, Csv, Json };
struct Output {
    Format format = Format::Text;
    bool crlf = false;
};

// The table in the chosen format.
void Print(std::ostream& out, const TextTable& table, const Output& output);

// One named number (none prints as null in JSON, an empty cell in CSV):
// the bare value, a header line and the value, or a JSON object.
void PrintValue(std::ostream& out, const std::string& name, std::optional<std::int32_t> value, const Output& output);

}  // namespace netdb
