// Plain-text and CSV rendering of rows.
#pragma once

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

// RFC 4180: fields holding a comma, quote, CR or LF are quoted, quotes doubled.
void PrintCsv(std::ostream& out, const TextTable& table);

}  // namespace netdb
