/*
 * Turns a recorded list of effects into the crash states that a chosen model permits. A state
 * names how many leading effects had happened, what is kept of each, and for a torn write how many
 * of its bytes. Synced and Ordered share one path: DurableAt finds the sync that secures each
 * effect, the effects not yet secured at a cut are pending, and Losses picks which of them vanish.
 * Prefix only cuts the list, and Torn splits single writes. One generator, seeded in CrashStates,
 * drives the random choices.
 */
#include "CrashModels.h"

#include <algorithm>
#include <random>

namespace powercut {
namespace {

constexpr std::size_t kSector = 512;
// The largest size_t, so it wins in std::max and compares as later than any real index.
constexpr std::size_t kNever = static_cast<std::size_t>(-1);

using Kind = Effect::Kind;

// The index of the first effect after `from` that `syncs`, or kNever.
template <typename Predicate>
std::size_t FirstAfter(const std::vector<Effect>& effects, std::size_t from, Predicate syncs) {
    for (std::size_t j = from + 1; j < effects.size(); ++j) {
        if (syncs(effects[j])) return j;
    }
    return kNever;
}

// For each effect, the index of the first later sync that makes it
// durable: its file's fsync for data, its folder's for a name (both
// folders' for a rename between two); kNever for one that nothing syncs,
// and for syncs and marks.
std::vector<std::size_t> DurableAt(const std::vector<Effect>& effects) {
    std::vector<std::size_t> at(effects.size(), kNever);
    const auto folderSync = [&](std::size_t i, const std::string& folder) {
        return FirstAfter(effects, i, [&](const Effect& s) { return s.kind == Kind::FolderSync && s.path == folder; });
    };
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const Effect& e = effects[i];
        if (e.ChangesData()) {
            // Matched by node and not by path, so the path a sync was recorded under plays no
            // part.
            at[i] =
                FirstAfter(effects, i, [&](const Effect& s) { return s.kind == Kind::FileSync && s.node == e.node; });
        } else if (e.ChangesNames()) {
            at[i] = folderSync(i, FolderOf(e.path));
            // A rename is durable only when the later of the two folder syncs is done: syncs at 5
            // and 8 give 8, and if either is absent the result stays kNever.
            if (e.kind == Kind::Rename) at[i] = std::max(at[i], folderSync(i, FolderOf(e.path2)));
        }
    }
    return at;
}

// The subsets of `pending` to lose (each a list of indices), at most
// `budget`: all of them when there are few, else none, all and random ones.
std::vector<std::vector<std::size_t>> Losses(const std::vector<std::size_t>& pending, int budget,
                                             std::mt19937_64& random) {
    std::vector<std::vector<std::size_t>> losses;
    if (pending.empty()) return losses;
    // The size test comes first to keep the shift in range. With a budget of 8, three pending
    // effects give 2^3 = 8 and are enumerated, while four give 16 and are sampled.
    if (pending.size() < 16 && (std::size_t{1} << pending.size()) <= static_cast<std::size_t>(budget)) {
        // Starts at 1 because mask 0 would lose nothing. Mask 5, binary 101, loses pending[0] and
        // pending[2].
        for (std::size_t mask = 1; mask < (std::size_t{1} << pending.size()); ++mask) {
            std::vector<std::size_t> lost;
            for (std::size_t b = 0; b < pending.size(); ++b) {
                if ((mask >> b) & 1U) lost.push_back(pending[b]);
            }
            losses.push_back(std::move(lost));
        }
        return losses;
    }
    losses.push_back(pending);
    // Empty draws are dropped without a retry and repeats are not filtered, so fewer than `budget`
    // distinct sets may come back.
    for (int n = 1; n < budget; ++n) {
        std::vector<std::size_t> lost;
        for (std::size_t index : pending) {
            if (random() & 1U) lost.push_back(index);
        }
        if (!lost.empty()) losses.push_back(std::move(lost));
    }
    return losses;
}

bool Marks(const Effect& e) {
    return e.kind == Kind::StepBegin || e.kind == Kind::FileSync || e.kind == Kind::FolderSync;
}

// Cut points of prefix and ordered: before the first effect, and after each
// effect that changes the tree or ends a step.
std::vector<std::size_t> CutPoints(const std::vector<Effect>& effects) {
    std::vector<std::size_t> ends{0};
    for (std::size_t i = 0; i < effects.size(); ++i) {
        // A cut is a count of effects that happened, hence i + 1. StepBegin, Write, FileSync,
        // StepDone gives the cuts 0, 2 and 4.
        if (!Marks(effects[i])) ends.push_back(i + 1);
    }
    return ends;
}

void Synced(const std::vector<Effect>& effects, const Budget& budget, std::mt19937_64& random,
            std::vector<CrashState>& states) {
    const std::vector<std::size_t> durable = DurableAt(effects);
    for (std::size_t end = 0; end <= effects.size(); ++end) {
        // Pending effects only pile up between syncs, so the cut falls just before a sync, where
        // there are most to lose, as well as after a finished step and at the end. The size test
        // must come first, since effects[end] does not exist there.
        const bool cut = end == effects.size() || effects[end].kind == Kind::FileSync ||
                         effects[end].kind == Kind::FolderSync || (end > 0 && effects[end - 1].kind == Kind::StepDone);
        if (!cut) continue;
        std::vector<std::size_t> pending;
        for (std::size_t i = 0; i < end; ++i) {
            if ((effects[i].ChangesData() || effects[i].ChangesNames()) &&
                (durable[i] == kNever || durable[i] >= end)) {
                pending.push_back(i);
            }
        }
        for (const auto& lost : Losses(pending, budget.subsets, random)) {
            CrashState s{end, std::vector<Keep>(end, Keep::All), 0};
            for (std::size_t i : lost) s.keep[i] = Keep::Nothing;
            states.push_back(std::move(s));
        }
    }
}

void Ordered(const std::vector<Effect>& effects, const Budget& budget, std::mt19937_64& random,
             std::vector<CrashState>& states) {
    const std::vector<std::size_t> durable = DurableAt(effects);
    for (std::size_t end : CutPoints(effects)) {
        std::vector<std::size_t> pending;
        for (std::size_t i = 0; i < end; ++i) {
            // Only writes can be pending here. Name changes and other effects before the cut are
            // kept whole, and a lost write is marked SizeOnly, not Nothing.
            if (effects[i].kind == Kind::Write && (durable[i] == kNever || durable[i] >= end)) pending.push_back(i);
        }
        for (const auto& lost : Losses(pending, budget.subsets, random)) {
            CrashState s{end, std::vector<Keep>(end, Keep::All), 0};
            for (std::size_t i : lost) s.keep[i] = Keep::SizeOnly;
            states.push_back(std::move(s));
        }
    }
}

void Torn(const std::vector<Effect>& effects, const Budget& budget, std::mt19937_64& random,
          std::vector<CrashState>& states) {
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const Effect& e = effects[i];
        if (e.kind != Kind::Write) continue;
        // Sector boundaries strictly inside the write.
        std::vector<std::uint64_t> cuts;
        // The + 1 skips a boundary at the write's own start, so a cut is never 0 bytes. A write of
        // 1100 bytes at offset 500 has boundaries at 512, 1024 and 1536, giving cuts of 12, 524
        // and 1036.
        const std::uint64_t first = (e.offset / kSector + 1) * kSector;
        for (std::uint64_t at = first; at < e.offset + e.data.size(); at += kSector) cuts.push_back(at - e.offset);
        // Shuffling and then truncating takes a random sample, and the sort puts it back in
        // ascending order. The min keeps resize from padding a short list with zeros.
        std::shuffle(cuts.begin(), cuts.end(), random);
        cuts.resize(std::min(cuts.size(), static_cast<std::size_t>(budget.tornCuts)));
        std::sort(cuts.begin(), cuts.end());
        for (std::uint64_t cut : cuts) {
            // The torn write is the last effect of the state, and everything before it is kept
            // whether or not it was synced.
            CrashState s{i + 1, std::vector<Keep>(i + 1, Keep::All), cut};
            s.keep[i] = Keep::Prefix;
            states.push_back(std::move(s));
        }
    }
}

}  // namespace

const char* NameOf(Model model) {
    switch (model) {
        case Model::Prefix:
            return "prefix";
        case Model::Synced:
            return "synced";
        case Model::Ordered:
            return "ordered";
        case Model::Torn:
            return "torn";
    }
    return "?";
}

std::vector<CrashState> CrashStates(const std::vector<Effect>& effects, Model model, const Budget& budget) {
    // The same seed and model repeat the same random sequence. While model values stay within 0 to
    // 3, neighbouring seeds do not overlap: seed 2 gives 8 to 11 and seed 3 starts at 12.
    std::mt19937_64 random(budget.seed * 4 + static_cast<std::uint64_t>(model));
    std::vector<CrashState> states;
    switch (model) {
        case Model::Prefix:
            // `keep` stays empty here, while the other models fill in one entry per effect before
            // the cut, so code that reads a state must accept both forms.
            for (std::size_t end : CutPoints(effects)) states.push_back({end, {}, 0});
            break;
        case Model::Synced:
            Synced(effects, budget, random, states);
            break;
        case Model::Ordered:
            Ordered(effects, budget, random, states);
            break;
        case Model::Torn:
            Torn(effects, budget, random, states);
            break;
    }
    return states;
}

}  // namespace powercut
