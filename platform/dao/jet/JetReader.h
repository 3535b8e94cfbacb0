// The reading of a Jet file with libmdb, in the child process that
// JetChild.h starts. It touches nothing of the parent's state: it opens the
// file read-only, reads through libmdb's row functions, writes the stream
// (JetStream.h) to `fd` with write(2), and allocates memory; nothing else.
#pragma once

#include "JetHeader.h"

namespace dao::jetfile {

// Exit codes of the child.
namespace exitcode {
constexpr int kDone = 0;
constexpr int kCannotOpen = 10;      // libmdb refused the file
constexpr int kBadSystemTable = 11;  // the table of objects is unreadable
constexpr int kBadTable = 12;        // a user table's definition is unreadable
constexpr int kUnknownType = 13;     // a column of a type Jet 3.0 / 4.0 does not have
constexpr int kBadPageMap = 14;      // a table without a usable page map
constexpr int kBadRow = 15;          // a row or a long value that does not fit its page
constexpr int kWriteFailed = 16;     // the parent stopped reading
constexpr int kNoReader = 17;        // built without libmdb
constexpr int kFailed = 18;          // anything else (memory, an exception)
}  // namespace exitcode

// Reads the file at `path`, whose header has been checked, and writes its
// stream to `fd`. Returns one of the exit codes above; never throws.
int ReadJetFile(const char* path, const JetHeader& header, int fd) noexcept;

}  // namespace dao::jetfile
