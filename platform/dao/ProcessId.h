// The id of the calling process, without a system call per ask.
//
// Kept once and renewed in the child of every fork() (a fork handler), so it
// is the id getpid() gives in any process made by fork(). Connections and
// the pool ask it on every open and close to tell a parent's connection,
// which a child must never use or close, from its own.
#pragma once

#include <sys/types.h>

namespace dao {

pid_t ProcessId() noexcept;

}  // namespace dao
