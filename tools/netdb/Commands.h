// The netdb commands. Each returns the process exit status (ExitCodes.h: 0
// done, 1 a negative answer); failures of the library arrive as StatusError
// or ToolError, bad arguments as UsageError.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "Engine.h"
#include "Graph.h"
#include "Library.h"
#include "TextTable.h"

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

int CmdCreate(const std::string& dir);
int CmdTables(const std::string& dir, const Output& output);
int CmdShow(const std::string& dir, const std::string& table, const Filter& filter, const Output& output);
int CmdExport(const std::string& dir, const std::string& file);
// Refuses rows whose identifiers are stored unless `mode` says otherwise;
// with `dry`, prints what would change and writes nothing.
int CmdImport(const std::string& dir, const std::string& file, ImportMode mode, bool dry);
int CmdHost(const std::string& dir, std::optional<std::int32_t> cpu, const Output& output);
int CmdNewId(const std::string& dir, const std::string& kind, std::optional<std::int32_t> number, const Output& output);
int CmdClear(const std::string& dir, const std::string& table, const Filter& filter, bool passwordFromStdin);
int CmdSet(const std::string& dir, const std::string& what, std::int32_t key, std::int32_t value);

int CmdRelay(const std::string& dir, std::int32_t unit, const Output& output);
int CmdClones(const std::string& dir, std::int32_t cpu, const Output& output);
// `id` is the CPU ID of units, the UNIT ID of total and stations; stations
// without it, masters (CC-Link) and networks (Zenring) cover the whole
// project. An identifier that nothing has is "not found" (ToolError, 1).
int CmdNetwork(const std::string& dir, bool ccLink, const std::string& query, std::optional<std::int32_t> id,
               const Output& output);

// exists: 1 when the file is absent; check: 1 when the copy is not sound.
int CmdExists(const std::string& dir, const std::optional<std::string>& folder, const Output& output);
// Exit status of a command that met a file it cannot open as a share
// database (damaged, foreign, an interrupted write's journal refused).
constexpr int kExitNotOpenable = 5;

int CmdCheck(const std::string& folder, const Output& output);
// Sets the journal and WAL beside DIR's share database aside under dated names.
int CmdRecover(const std::string& dir);
// Refuses a copy that lacks the share tables unless `force`.
int CmdUpload(const std::string& dir, const std::string& folder, bool force);
// `format` is "sqlite" or "jet3" (the engine's copy format setting).
int CmdDownload(const std::string& dir, const std::string& folder, const std::string& format);
int CmdRebuild(const std::string& dir);
// 0 when Lint finds nothing, 1 with findings.
int CmdLint(const std::string& dir, const Output& output);

int CmdGraph(const std::string& dir, const std::optional<std::string>& output, const GraphOptions& options);
int CmdDemo(const std::optional<std::string>& dir);

// A command that changed the database says so once the change is
// committed: output lost after that point exits 7, not a failure to retry.
void NoteCommitted();
bool Committed();

// The database file's path in a folder, for messages.
std::string DatabasePath(const std::string& folder);
// The longest path of a share database the library takes (Jet's limit).
constexpr std::size_t kLongestPath = 299;

// A DIR or FOLDER argument as the folder: the path of the database file
// stands for its folder. UsageError for another file.
std::string FolderOf(const std::string& dirOrFile);

// The database file of DIR; ToolError when there is none.
std::string ExistingDatabase(const std::string& dir);

// What the entry at `path` is when it is there but no regular file ("a
// socket"); empty otherwise.
std::string NonRegularKind(const std::string& path);

// DIR holds no share database: throws ToolError saying why, the folder that
// may not be searched where that hides the file or what is there in its
// place, else the command that makes one.
[[noreturn]] void ThrowNoDatabase(const std::string& dir);

}  // namespace netdb
