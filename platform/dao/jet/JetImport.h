// Jet 3.0 and 4.0 files as databases of ours.
//
// A Jet file is only ever read: the engine checks its header, reads it with
// libmdb in a child process (JetChild.h) and builds a database of ours in
// memory from what the child hands over, with the same declared types and
// CHECK constraints as tables made through CDaoTableDef: Boolean, Integer,
// Long and Text(n) as those types (Byte as Integer), every other Jet type as
// text that keeps its type code (JetValues.h). User tables only (the system
// tables are left out), columns in their order, rows in the file's order.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dao {

class Connection;

namespace jetfile {

// True when the file at `path` carries the Jet signature; such a file is
// read through ImportJetFile and never opened as a database of ours.
bool IsJetFile(const std::string& path) noexcept;

// The Jet file at `path` as a new in-memory database of ours, read-only when
// `readOnly` (otherwise only its copy source). Throws 3024 / 3044 for a
// missing file or folder, 3343 for a file that is not a sound Jet 3.0 / 4.0
// database (damaged, cut short, of another version, or one the reader fails
// on in any way, time-out included) or when the engine has no Jet reader,
// 3125 for a table name the engine keeps for itself.
std::unique_ptr<Connection> ImportJetFile(const std::string& path, bool readOnly);

// The same from the reader's stream (JetStream.h), without a child process:
// the engine's whole side of an import, for tests and fuzzing. `name` names
// the database in messages.
std::unique_ptr<Connection> ImportJetStream(std::string_view stream, const std::string& name, bool readOnly);

}  // namespace jetfile
}  // namespace dao
