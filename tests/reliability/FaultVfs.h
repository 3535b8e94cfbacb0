// A file layer over SQLite's default one that makes one chosen call fail
// with an I/O error: the n-th write, truncate, sync or delete of any file the
// process opens through SQLite (databases, journals, temporary copies).
// Installed as the default and beneath the engine's file layer, so the
// engine's connections and its own file reads go through it. For a child process only: it stays for the process's
// life.
#pragma once

#include <atomic>

namespace reliability {

enum class FaultStep { Write, Truncate, Sync, Delete, kCount };

// Before: the call fails having done nothing. After: the call did its work
// and then reports an error, as a sync whose data reached the cache, or an
// unlink whose folder sync failed (synchronous=EXTRA), do.
enum class FaultWhen { Before, After };

struct FaultPlan {
    FaultStep step = FaultStep::Write;
    FaultWhen when = FaultWhen::Before;
    int n = 0;  // 1-based; 0 injects nothing and only counts
};

// Calls of each step made so far, and whether the fault was injected; in
// memory the test may share with the child.
struct FaultCounts {
    std::atomic<int> calls[static_cast<int>(FaultStep::kCount)];
    std::atomic<bool> injected;
    // Cuts of a database file made while the last journal deletion had not
    // been made durable (no folder sync): a power cut there can leave the
    // cut file beside the journal of its old content.
    std::atomic<int> cutsBesideUnsyncedDeletion;
};

// Installs the layer with `plan` as SQLite's default file layer; counts into
// `counts`.
void InstallFaultVfs(const FaultPlan& plan, FaultCounts* counts);

}  // namespace reliability
