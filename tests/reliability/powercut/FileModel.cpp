/*
 * Turns a recorded trace into a list of effects, and such a list back into the tree a crash would
 * leave. Follower replays the records on its own copy of the starting tree, because a record names
 * a descriptor or a path while an effect needs a node number. The same Apply serves that replay
 * and StateOf, which applies only what a crash state keeps. Node numbers are indexes into the
 * starting tree plus the nodes added in trace order, so EffectsOf and StateOf must be given the
 * same starting tree. WriteTree then puts the result on disk.
 */
#include "FileModel.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>

namespace powercut {
namespace {

namespace fs = std::filesystem;

// Grows the file before it copies, so a write past the end leaves a gap of zeros. With SizeOnly, 4
// bytes at offset 8 of a 10-byte file give 12 bytes: the old 10, then two zeros. With Prefix and a
// cut of 512, a 4096-byte write at offset 4096 of a 4096-byte file gives 4608. The cut must not
// exceed the write's length.
void ApplyWrite(std::string& data, std::uint64_t offset, const std::string& bytes, Keep keep, std::uint64_t cut) {
    const auto at = static_cast<std::size_t>(offset);
    std::size_t length = bytes.size();
    if (keep == Keep::Prefix) length = static_cast<std::size_t>(cut);
    if (data.size() < at + length) data.resize(at + length, '\0');
    if (keep != Keep::SizeOnly) data.replace(at, length, bytes, 0, length);
}

// Only a write looks at SizeOnly and Prefix; any other effect that is not lost is applied whole.
// Nodes are indexed just for writes and truncations, as other kinds may carry node -1.
void Apply(Tree& tree, const Effect& e, Keep keep, std::uint64_t cut) {
    if (keep == Keep::Nothing) return;
    switch (e.kind) {
        case Effect::Kind::Write:
            ApplyWrite(tree.nodes[static_cast<std::size_t>(e.node)].data, e.offset, e.data, keep, cut);
            break;
        case Effect::Kind::Truncate:
            tree.nodes[static_cast<std::size_t>(e.node)].data.resize(static_cast<std::size_t>(e.offset), '\0');
            break;
        case Effect::Kind::Link:
            tree.names[e.path] = e.node;
            break;
        case Effect::Kind::Unlink:
            // Only the name goes. The node stays, so other links and open descriptors still reach
            // its data and no node number shifts.
            tree.names.erase(e.path);
            break;
        case Effect::Kind::Rename: {
            const auto it = tree.names.find(e.path);
            // In a crash state the link that made the source name may have been lost; the rename
            // then has nothing to move.
            if (it == tree.names.end()) break;
            const int node = it->second;
            tree.names.erase(it);
            // An existing target name is simply pointed at the moved node; the node it had before
            // stays, nameless.
            tree.names[e.path2] = node;
            break;
        }
        default:
            break;
    }
}

int NewNode(Tree& tree, bool folder) {
    tree.nodes.push_back({folder, {}});
    return static_cast<int>(tree.nodes.size()) - 1;
}

// The live side of EffectsOf: the tree as the calls leave it, and the
// descriptors open on it.
class Follower {
public:
    explicit Follower(Tree start) : m_tree(std::move(start)) {}

    // Moves the effects out, so a Follower is good for one run.
    std::vector<Effect> Run(const std::vector<Record>& trace) {
        for (const Record& r : trace) Follow(r);
        return std::move(m_effects);
    }

private:
    // Stands for the recorded folder, which has no node. It differs from the -1 of an absent name,
    // and must be tested for before indexing the nodes.
    static constexpr int kRoot = -2;

    // Keeps the live tree in step with the list. The effect is applied first, since it is moved
    // away afterwards.
    void Emit(Effect e) {
        Apply(m_tree, e, Keep::All, 0);
        m_effects.push_back(std::move(e));
    }

    int NodeOfFd(int fd) const {
        const auto it = m_fds.find(fd);
        if (it == m_fds.end()) throw std::runtime_error("a call on descriptor " + std::to_string(fd) + " never opened");
        return it->second;
    }

    void Open(const Record& r) {
        if (r.path == ".") {
            m_fds[r.fd] = kRoot;
            return;
        }
        auto it = m_tree.names.find(r.path);
        int node = it == m_tree.names.end() ? -1 : it->second;
        if (node < 0) {
            if ((r.flags & O_CREAT) == 0) throw std::runtime_error("an open of " + r.path + ", which is absent");
            // Added straight to the tree: no effect kind makes a node, so StateOf recreates it
            // from the Link that follows.
            node = NewNode(m_tree, false);
            Emit({Effect::Kind::Link, node, 0, {}, r.path, {}});
        } else if ((r.flags & O_TRUNC) != 0 && !m_tree.nodes[static_cast<std::size_t>(node)].folder) {
            Emit({Effect::Kind::Truncate, node, 0, {}, {}, {}});
        }
        // Assignment replaces what an earlier open under the same number left.
        m_fds[r.fd] = node;
        // A WAL's index is rebuilt from the WAL by the next first open:
        // nothing of it needs to survive a power cut.
        if (r.path.size() > 4 && r.path.compare(r.path.size() - 4, 4, "-shm") == 0) m_scratch.insert(node);
    }

    // Goes by node and not by name, so a rename does not change the answer.
    bool Scratch(int fd) const { return m_scratch.contains(NodeOfFd(fd)); }

    // Finds the name the folder has at the time of the sync, so a folder renamed earlier is
    // reported under its new name.
    std::string NameOf(int node) const {
        if (node == kRoot) return ".";
        for (const auto& [name, n] : m_tree.names) {
            if (n == node) return name;
        }
        throw std::runtime_error("a sync of a folder that has no name");
    }

    // A file's sync is tied to its node, whatever names it has; a folder's to its path, in the
    // form FolderOf gives for the names inside.
    void Sync(const Record& r) {
        const int node = NodeOfFd(r.fd);
        if (node == kRoot || m_tree.nodes[static_cast<std::size_t>(node)].folder) {
            Emit({Effect::Kind::FolderSync, -1, 0, {}, NameOf(node), {}});
        } else {
            Emit({Effect::Kind::FileSync, node, 0, {}, {}, {}});
        }
    }

    void Follow(const Record& r) {
        switch (r.call) {
            case Call::Open:
                Open(r);
                break;
            case Call::Write:
                if (Scratch(r.fd)) break;
                Emit({Effect::Kind::Write, NodeOfFd(r.fd), r.offset, r.data, {}, {}});
                break;
            case Call::Truncate:
                if (Scratch(r.fd)) break;
                Emit({Effect::Kind::Truncate, NodeOfFd(r.fd), r.offset, {}, {}, {}});
                break;
            case Call::Sync:
                if (!Scratch(r.fd)) Sync(r);
                break;
            case Call::Close:
                m_fds.erase(r.fd);
                break;
            case Call::Rename:
                if (r.path.empty()) throw std::runtime_error(r.path2 + " renamed in from outside the folder");
                // Renamed out of the folder: for the tree that is the loss of a name.
                if (r.path2.empty()) {
                    Emit({Effect::Kind::Unlink, -1, 0, {}, r.path, {}});
                } else {
                    Emit({Effect::Kind::Rename, -1, 0, {}, r.path, r.path2});
                }
                break;
            case Call::Unlink:
            case Call::Rmdir:
                Emit({Effect::Kind::Unlink, -1, 0, {}, r.path, {}});
                break;
            case Call::Link: {
                const auto it = m_tree.names.find(r.path);
                if (it == m_tree.names.end()) throw std::runtime_error("a link to " + r.path + ", which is absent");
                // Both names now share one node, so a write through either shows in both.
                Emit({Effect::Kind::Link, it->second, 0, {}, r.path2, {}});
                break;
            }
            case Call::Mkdir:
                Emit({Effect::Kind::Link, NewNode(m_tree, true), 0, {}, r.path, {}, true});
                break;
            case Call::StepBegin:
                Emit({Effect::Kind::StepBegin, -1, r.offset, {}, {}, {}});
                break;
            case Call::StepDone:
                Emit({Effect::Kind::StepDone, -1, r.offset, {}, {}, {}});
                break;
        }
    }

    Tree m_tree;
    std::map<int, int> m_fds;
    std::set<int> m_scratch;  // nodes whose content does not matter
    std::vector<Effect> m_effects;
};

}  // namespace

// "a/b/c.db" gives "a/b"; "c.db" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The directory iterator promises no order, so node numbers may differ between two reads of the
// same folder.
Tree ReadTree(const std::string& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            tree.names[name] = NewNode(tree, true);
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            const int node = NewNode(tree, false);
            tree.nodes[static_cast<std::size_t>(node)].data.assign(std::istreambuf_iterator<char>(in), {});
            tree.names[name] = node;
        }
    }
    return tree;
}

void WriteTree(const Tree& tree, const std::string& folder) {
    // std::map orders a folder before the names inside it.
    for (const auto& [name, node] : tree.names) {
        const std::string parent = FolderOf(name);
        if (parent != ".") {
            const auto it = tree.names.find(parent);
            if (it == tree.names.end() || !tree.nodes[static_cast<std::size_t>(it->second)].folder) continue;
            // The parent can be in the tree and yet have been skipped here: with "a/b" and "a/b/c"
            // but no "a", "a/b" is left out, and so "a/b/c" must be too.
            if (!fs::is_directory(fs::path(folder) / parent)) continue;
        }
        const Tree::Node& n = tree.nodes[static_cast<std::size_t>(node)];
        const std::string path = (fs::path(folder) / name).string();
        if (n.folder) {
            fs::create_directory(path);
        } else {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(n.data.data(), static_cast<std::streamsize>(n.data.size()));
            // The flush brings out errors of writes still held in the stream's buffer.
            if (!out.flush()) throw std::runtime_error("cannot write " + path);
        }
    }
}

std::vector<Effect> EffectsOf(const std::vector<Record>& trace, const Tree& start) {
    return Follower(start).Run(trace);
}

// `state.end` must not exceed the number of effects, and a `keep` that is not empty needs an entry
// for each effect before it.
Tree StateOf(const Tree& start, const std::vector<Effect>& effects, const CrashState& state) {
    Tree tree = start;
    // Nodes made by the effects: Follower numbered them in order from the
    // end of `start`'s.
    for (const Effect& e : effects) {
        // Runs over the whole list, lost links included: a write to a file whose link was lost
        // still needs its node, which then has no name and is not written out.
        if (e.kind != Effect::Kind::Link) continue;
        while (tree.nodes.size() <= static_cast<std::size_t>(e.node)) tree.nodes.push_back({});
        if (e.folder) tree.nodes[static_cast<std::size_t>(e.node)].folder = true;
    }
    for (std::size_t i = 0; i < state.end; ++i) {
        const Keep keep = state.keep.empty() ? Keep::All : state.keep[i];
        Apply(tree, effects[i], keep, state.cut);
    }
    return tree;
}

}  // namespace powercut
