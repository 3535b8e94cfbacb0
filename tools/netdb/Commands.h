// The netdb commands. Each returns the process exit status (0 done, 1 a
// failing answer); failures of the library arrive as StatusError or
// ToolError, bad arguments as UsageError.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "Library.h"

namespace netdb {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library, loaded on first use and kept for the process.
Library& TheLibrary();

// A selection by one identifier column (--cpu, --unit, --drive).
struct Filter {
    std::optional<std::uint16_t> idKind;
    std::int32_t id = 0;
};

enum class ShowFormat { Text, Csv, Json };

int CmdCreate(const std::string& dir);
int CmdTables(const std::string& dir);
int CmdShow(const std::string& dir, const std::string& table, const Filter& filter, ShowFormat format);
int CmdExport(const std::string& dir, const std::string& file);
int CmdImport(const std::string& dir, const std::string& file);
int CmdHost(const std::string& dir, std::optional<std::int32_t> cpu);
int CmdNewId(const std::string& dir, const std::string& kind, std::optional<std::int32_t> number);
int CmdClear(const std::string& dir, const std::string& table, const Filter& filter, bool passwordFromStdin);
int CmdSet(const std::string& dir, const std::string& what, std::int32_t key, std::int32_t value);

int CmdRelay(const std::string& dir, std::int32_t unit);
int CmdClones(const std::string& dir, std::int32_t cpu);
int CmdNetwork(const std::string& dir, bool ccLink, const std::string& query, std::int32_t id);

int CmdExists(const std::string& dir, const std::optional<std::string>& folder);
int CmdCheck(const std::string& folder);
int CmdUpload(const std::string& dir, const std::string& folder);
// `format` is "sqlite" or "jet3" (the engine's copy format setting).
int CmdDownload(const std::string& dir, const std::string& folder, const std::string& format);
int CmdRebuild(const std::string& dir);

int CmdGraph(const std::string& dir, const std::optional<std::string>& output);
int CmdDemo(const std::optional<std::string>& dir);

// The database file's path in a folder, for messages.
std::string DatabasePath(const std::string& folder);

}  // namespace netdb
