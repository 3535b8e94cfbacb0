// The crash models on small hand-made traces: what each may lose, and what
// none of them ever loses.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>

#include "CrashModels.h"
#include "FileModel.h"
#include "Trace.h"

using namespace powercut;

namespace {

// The values follow the field order of Record: call, fd, flags, path, path2, offset, data. The fd
// ties later writes and syncs to the path opened here.
Record Open(int fd, const std::string& path, int flags) {
    return {Call::Open, fd, flags, path, {}, 0, {}};
}
// Leaves the path empty, so a trace needs an Open with the same fd before it to say which file is
// written.
Record Write(int fd, std::uint64_t at, const std::string& data) {
    return {Call::Write, fd, 0, {}, {}, at, data};
}
Record Sync(int fd) {
    return {Call::Sync, fd, 0, {}, {}, 0, {}};
}
Record Unlink(const std::string& path) {
    return {Call::Unlink, -1, 0, path, {}, 0, {}};
}
Record Rename(const std::string& from, const std::string& to) {
    return {Call::Rename, -1, 0, from, to, 0, {}};
}

// A journal written and synced, the file written and synced, the journal
// unlinked with no folder sync: SQLite's commit at synchronous=FULL.
std::vector<Record> Commit() {
    // "db" is opened without O_CREAT, so the tests pass a start tree that already holds it, filled
    // with 'o'. The new bytes are as many as the old, so only the letter tells the two versions
    // apart.
    return {Open(3, "db", O_RDWR),
            Open(4, "db-journal", O_RDWR | O_CREAT),
            Write(4, 0, std::string(1024, 'j')),
            Sync(4),
            Write(3, 0, std::string(1024, 'n')),
            Sync(3),
            Unlink("db-journal")};
}

// `names` maps a path to an index in `nodes`, here 0. The tests look a file up through `names`,
// because a rename can put another node behind the same path.
Tree OneFile(const std::string& name, const std::string& data) {
    Tree tree;
    tree.nodes.push_back({false, data});
    tree.names[name] = 0;
    return tree;
}

// Whether some state of `model` cut after every effect still has `name`.
bool KeepsAtEnd(const Tree& start, const std::vector<Effect>& effects, Model model, const std::string& name) {
    return std::ranges::any_of(CrashStates(effects, model, Budget{}), [&](const CrashState& state) {
        // `end` counts the effects before the cut. When it equals the size, nothing was cut off,
        // so a name that is still there is there because the model dropped its unlink.
        return state.end == effects.size() && StateOf(start, effects, state).names.contains(name);
    });
}

}  // namespace

TEST(CrashModels, AnUnlinkNoFolderSyncCoversMayBeLostOnlyWhereNamesAreUnordered) {
    const Tree start = OneFile("db", std::string(1024, 'o'));
    const std::vector<Effect> effects = EffectsOf(Commit(), start);
    // synced: neither the journal's name nor its unlink was folder-synced,
    // so the journal can be there after the cut.
    EXPECT_TRUE(KeepsAtEnd(start, effects, Model::Synced, "db-journal"));
    // Under these two models an unlink that lies before the cut has to hold in every state.
    EXPECT_FALSE(KeepsAtEnd(start, effects, Model::Prefix, "db-journal"));
    EXPECT_FALSE(KeepsAtEnd(start, effects, Model::Ordered, "db-journal"));
}

TEST(CrashModels, SyncedDataIsNeverLost) {
    const Tree start = OneFile("db", std::string(1024, 'o'));
    const std::vector<Effect> effects = EffectsOf(Commit(), start);
    for (Model model : kModels) {
        for (const CrashState& state : CrashStates(effects, model, Budget{})) {
            // Past the file's fsync (effect 5), its new bytes are there.
            if (state.end <= 6) continue;
            const Tree tree = StateOf(start, effects, state);
            EXPECT_EQ(tree.nodes[static_cast<std::size_t>(tree.names.at("db"))].data, std::string(1024, 'n'))
                << NameOf(model) << " at " << state.end;
        }
    }
}

TEST(CrashModels, StatesAreSeeded) {
    const std::vector<Effect> effects = EffectsOf(Commit(), OneFile("db", std::string(1024, 'o')));
    for (Model model : kModels) {
        const std::vector<CrashState> states = CrashStates(effects, model, Budget{});
        const std::vector<CrashState> again = CrashStates(effects, model, Budget{});
        // ASSERT stops the test here on a mismatch; the loop below indexes both vectors with the
        // same `i` and would run past the end of a shorter one.
        ASSERT_EQ(again.size(), states.size());
        for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(again[i].keep, states[i].keep);
    }
}

// One unsynced write of 2048 bytes at offset 0. Both callers start from an empty file, so any byte
// or length in the result comes from this write.
std::vector<Effect> OneWrite(const Tree& start) {
    return EffectsOf({Open(3, "db", O_RDWR), Write(3, 0, std::string(2048, 'x'))}, start);
}

TEST(CrashModels, TornWritesAreCutAtSectors) {
    const std::vector<Effect> effects = OneWrite(OneFile("db", ""));
    const std::vector<CrashState> states = CrashStates(effects, Model::Torn, Budget{});
    // 2048 bytes are four sectors of 512, so the cuts inside the write are at 512, 1024 and 1536.
    // A cut at 0 or 2048 would be a write lost or kept whole, not a torn one.
    EXPECT_EQ(states.size(), 3u);
    for (const CrashState& state : states) {
        EXPECT_EQ(state.cut % 512, 0u);
        EXPECT_GT(state.cut, 0u);
        EXPECT_LT(state.cut, 2048u);
    }
}

TEST(CrashModels, OrderedKeepsSizesAndMayLoseData) {
    const Tree start = OneFile("db", "");
    const std::vector<Effect> effects = OneWrite(start);
    bool sizeOnly = false;
    for (const CrashState& state : CrashStates(effects, Model::Ordered, Budget{})) {
        const std::string data = StateOf(start, effects, state).nodes[0].data;
        // The size goes with the cut even when the data is lost: 0 bytes before the write, 2048
        // after it.
        EXPECT_EQ(data.size(), state.end == 0 ? 0u : 2048u);
        // Bytes that were lost read as zeros, so the state looked for is 2048 zeros: the new size
        // without the new data.
        sizeOnly = sizeOnly || data == std::string(2048, '\0');
    }
    EXPECT_TRUE(sizeOnly);
}

TEST(CrashModels, ARenameIsFollowedToItsNode) {
    const Tree start = OneFile("db", "old");
    const std::vector<Effect> effects =
        EffectsOf({Open(3, ".db-tmp", O_RDWR | O_CREAT), Write(3, 0, "new"), Sync(3), Rename(".db-tmp", "db")}, start);
    // An empty keep list with the cut behind the last effect applies everything, so this is the
    // tree with no power cut.
    const Tree whole = StateOf(start, effects, CrashState{effects.size(), {}, 0});
    EXPECT_EQ(whole.nodes[static_cast<std::size_t>(whole.names.at("db"))].data, "new");
    EXPECT_EQ(whole.names.count(".db-tmp"), 0u);
    // Under synced the rename (never folder-synced) may be lost: the old
    // file stays, never neither.
    for (const CrashState& state : CrashStates(effects, Model::Synced, Budget{})) {
        const Tree tree = StateOf(start, effects, state);
        // ASSERT, because `at("db")` below throws when the name is missing.
        ASSERT_EQ(tree.names.count("db"), 1u);
        const std::string& data = tree.nodes[static_cast<std::size_t>(tree.names.at("db"))].data;
        EXPECT_TRUE(data == "old" || data == "new") << data;
    }
}
