// Helpers of the Jet tests: synthetic Jet headers, reader streams, and the
// mdbtools command-line tools as an independent reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <VarnelDao/DaoConstants.h>
#include <VarnelDao/JetFormat.h>

#include "DaoTestSupport.h"
#include "JetFixtures.h"
#include "jet/JetChild.h"
#include "jet/JetStream.h"

namespace jettest {

// The first bytes of a Jet file: signature, version, and code page and sort
// order stored masked, as a Jet engine writes them; the rest zero.
inline std::string Header(unsigned char version, std::uint16_t codePage = 1252, std::uint16_t sortOrder = 0x0409) {
    namespace fmt = dao::jetformat;
    std::string h(fmt::kHeaderBytes, '\0');
    std::copy(fmt::kSignature.begin(), fmt::kSignature.end(), h.begin());
    h[fmt::kVersionOffset] = static_cast<char>(version);
    const auto put = [&h](std::size_t at, std::uint16_t v, const std::array<unsigned char, 2>& mask) {
        h[at] = static_cast<char>((v & 0xFF) ^ mask[0]);
        h[at + 1] = static_cast<char>((v >> 8) ^ mask[1]);
    };
    put(fmt::kCodePageOffset, codePage, fmt::kCodePageMask);
    if (version == fmt::kVersionJet3) put(fmt::kSortOrderOffsetJet3, sortOrder, fmt::kSortOrderMaskJet3);
    if (version == fmt::kVersionJet4) put(fmt::kSortOrderOffsetJet4, sortOrder, fmt::kSortOrderMaskJet4);
    return h;
}

// A whole file of `pages` pages of the version's size starting with `header`.
inline std::string JetFileBytes(const std::string& header, std::size_t pages, std::size_t pageSize) {
    std::string bytes = header;
    bytes.resize(pages * pageSize, '\0');
    return bytes;
}

// A stream column.
inline dao::jetfile::StreamColumn Col(const char* name, std::int16_t type, std::uint16_t size = 0,
                                      std::uint8_t scale = 0) {
    dao::jetfile::StreamColumn c;
    c.name = name;
    c.jetType = type;
    c.size = size;
    c.scale = scale;
    return c;
}

// A stream of one file holding the tables given, each with its rows; a row
// is a list of values, nullptr for Null.
struct TableSpec {
    std::string rawName;
    std::vector<dao::jetfile::StreamColumn> columns;
    std::vector<std::vector<const std::string*>> rows;
};

inline std::string Stream(const std::vector<TableSpec>& tables, unsigned char version = 0,
                          std::uint16_t codePage = 1252) {
    dao::jetfile::StreamWriter w;
    w.File(dao::jetfile::StreamFile{version, codePage, 0x0409});
    for (const TableSpec& t : tables) {
        w.Table(t.rawName, static_cast<std::uint16_t>(t.columns.size()));
        for (const auto& c : t.columns) w.Column(c);
        for (const auto& row : t.rows) {
            w.BeginRow();
            for (const std::string* v : row) {
                if (v == nullptr)
                    w.Null();
                else
                    w.Value(*v);
            }
        }
    }
    w.End();
    return w.bytes();
}

// Little-endian bytes of an integer.
template <typename T>
std::string Le(T value) {
    std::string out(sizeof(T), '\0');
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
    }
    return out;
}

// Jet 4.0 text: plain UTF-16LE of ASCII.
inline std::string Utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Runs a command; its standard output, or nullopt when it failed.
inline std::optional<std::string> Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    if (pclose(pipe.release()) != 0) return std::nullopt;
    return out;
}

inline bool HaveCommand(const char* name) {
    return Output(std::string("command -v ") + name + " >/dev/null && echo yes").value_or("") == "yes\n";
}

// A path quoted for the shell.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace jettest

#define JET_REQUIRE_READER()                                                                 \
    do {                                                                                     \
        if (!dao::jetfile::ReaderAvailable()) GTEST_SKIP() << "engine built without libmdb"; \
    } while (false)
