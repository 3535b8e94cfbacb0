// The file system a trace was recorded on, as a list of effects on names and
// file contents, and the states a power cut could leave of it: the folder's
// tree before the trace, with a chosen part of the effects applied.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Trace.h"

namespace powercut {

// A folder tree: names (relative paths) to nodes, and the nodes' bytes.
// The recorded folder itself is implicit.
struct Tree {
    struct Node {
        bool folder = false;
        std::string data;
    };
    std::map<std::string, int> names;
    std::vector<Node> nodes;
};

// The folder part of a relative path: "." for a name in the recorded folder.
std::string FolderOf(const std::string& path);

// The tree under `folder` as it is on disk (regular files and folders).
Tree ReadTree(const std::string& folder);

// Writes `tree` into the empty folder `folder`; names whose folder the tree
// lacks are left out, as a power cut loses them.
void WriteTree(const Tree& tree, const std::string& folder);

struct Effect {
    enum class Kind { Write, Truncate, Link, Unlink, Rename, FileSync, FolderSync, StepBegin, StepDone };
    Kind kind{};
    int node = -1;             // Write, Truncate, FileSync, and the node Link names
    std::uint64_t offset = 0;  // Write's offset; Truncate's size; a step's number
    std::string data;          // Write
    std::string path;          // Link, Unlink, Rename (from), FolderSync
    std::string path2;         // Rename (to)
    bool folder = false;       // Link of a folder made by mkdir

    bool ChangesData() const { return kind == Kind::Write || kind == Kind::Truncate; }
    bool ChangesNames() const { return kind == Kind::Link || kind == Kind::Unlink || kind == Kind::Rename; }
};

// What a crash state keeps of each effect before the cut.
enum class Keep : std::uint8_t {
    All,       // applied
    Nothing,   // lost
    SizeOnly,  // a write whose size change reached the disk and its data did not
    Prefix,    // a write cut short: only its first `cut` bytes
};

// A crash state: the effects [0, end) with what each keeps (all of them when
// `keep` is empty).
struct CrashState {
    std::size_t end = 0;
    std::vector<Keep> keep;
    std::uint64_t cut = 0;
};

// The effects of `trace`, recorded on the tree `start`; writes to a WAL's
// index ("-shm") are left out, as SQLite rebuilds it. Throws
// std::runtime_error for a call it cannot follow (a name renamed in from
// outside the recorded folder, a descriptor it never saw opened).
std::vector<Effect> EffectsOf(const std::vector<Record>& trace, const Tree& start);

// `start` with the effects of `state` applied.
Tree StateOf(const Tree& start, const std::vector<Effect>& effects, const CrashState& state);

}  // namespace powercut
