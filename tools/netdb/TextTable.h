// Plain-text and CSV rendering of rows.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Library.h"

#include "Project.h"

namespace netdb {

struct TextTable {
    std::vector<std::string> headers;
    std::vector<bool> numeric;  // right-aligned columns
    std::vector<std::vector<std::string>> rows;
    // Columns printed only in JSON (a named code's number beside its name).
    std::vector<bool> jsonOnly;
};

TextTable ToTextTable(const Rows& rows);

// Columns padded to their widest cell, two spaces apart, a rule under the
// header (unless `header` is false); numbers right-aligned. Trailing blanks
// are dropped.
void PrintAligned(std::ostream& out, const TextTable& table, bool header = true);

// How a command prints its answer: --csv, --json, --jsonl, --crlf,
// --no-header, --delimiter, --columns.
enum class Format { Text, Csv, Json, Jsonl };
struct Output {
    Format format = Format::Text;
    bool crlf = false;
    bool header = true;
    char delimiter = ',';
    std::vector<std::string> columns;  // the columns to print, in this order; empty for all
};

// RFC 4180 quoting (fields holding the delimiter, a quote, CR or LF are
// quoted, quotes doubled); lines end in LF, as other database tools write
// them, or in CRLF when `crlf`; the header line unless `header` is false.
void PrintCsv(std::ostream& out, const TextTable& table, const Output& output);

// One JSON array of objects keyed by the headers (or, `lines`, one object a
// line); numeric cells become numbers.
void PrintJson(std::ostream& out, const TextTable& table, bool lines = false);

// The table in the chosen format, its columns chosen by `output.columns`
// (names as the headers spell them, letter case ignored); ToolError with
// the usage status for a name that is no column.
void Print(std::ostream& out, const TextTable& table, const Output& output);

// One named number (none prints as null in JSON, an empty cell in CSV):
// the bare value, a header line and the value, or a JSON object.
void PrintValue(std::ostream& out, const std::string& name, std::optional<std::int32_t> value, const Output& output);

}  // namespace netdb
