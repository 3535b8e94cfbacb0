// What the share databases of a folder tree say, as the library reads them,
// and the verdict on a crash state against what the run allows.
#pragma once

#include <string>
#include <vector>

#include "Process.h"
#include "Scenarios.h"

namespace powercut {

// The content of each checked folder's share database as `netdb export`
// gives it, joined: "<none>" for a folder without one, "<fails>" for one
// that does not open. `error` gets the messages of those that fail, and of
// every failed integrity check.
struct Snapshot {
    std::string content;
    std::string error;
    bool opened = true;     // every database present opened
    bool integrity = true;  // and passed PRAGMA integrity_check
};

Snapshot TakeSnapshot(const Tools& tools, const Environment& env, const std::string& root,
                      const std::vector<std::string>& checked, const std::string& scratch, bool integrity);

enum class Verdict { Sound, DoesNotOpen, Integrity, Lost, Missing, Partial };
inline constexpr int kVerdicts = 6;
const char* NameOf(Verdict verdict);

// The verdict on `found` when the run allows `snapshots[low]` or
// `snapshots[high]`: Lost when a folder holds what it held in an earlier
// snapshot (a step that returned success was undone), Missing when a
// database is absent that neither allowed snapshot lacks.
Verdict Judge(const Snapshot& found, const std::vector<std::string>& snapshots, std::size_t low, std::size_t high);

}  // namespace powercut
