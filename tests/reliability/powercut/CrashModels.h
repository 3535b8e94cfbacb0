// The four models of what a power cut leaves of a recorded run:
//  prefix  - the calls reach the disk one by one, in order: every prefix;
//  synced  - at every sync (and at every step's return), what was synced
//            stays, and of the writes and folder entries not yet synced any
//            subset is lost (the file's data is made durable by its fsync,
//            a name by its folder's fsync);
//  ordered - names and sizes reach the disk in the order of the calls (as
//            ext4's journal gives), file data not yet synced may be lost in
//            any subset;
//  torn    - a prefix whose last write is cut at a sector boundary.
// Subsets are drawn from a seeded generator: the same trace and seed give
// the same states.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileModel.h"

namespace powercut {

enum class Model { Prefix, Synced, Ordered, Torn };
inline constexpr Model kModels[] = {Model::Prefix, Model::Synced, Model::Ordered, Model::Torn};
const char* NameOf(Model model);

struct Budget {
    int subsets = 32;  // per cut point of synced and ordered, at most
    int tornCuts = 3;  // per write of torn, at most
    std::uint64_t seed = 1;
};

// Every crash state of `effects` under `model`.
std::vector<CrashState> CrashStates(const std::vector<Effect>& effects, Model model, const Budget& budget);

}  // namespace powercut
