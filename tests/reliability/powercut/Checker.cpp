/*
 * Exports the database of each checked folder through an external program, joins the results into
 * one text, and rates that text against those the run allows. TakeSnapshot puts kSeparator between
 * folders and Judge splits on it again, comparing part i with part i. Snapshots can therefore be
 * compared only when they were taken with the same `checked` list in the same order.
 */
#include "Checker.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

namespace powercut {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDatabaseName = "NetworkInformation.mdb";
constexpr const char* kNone = "<none>";
constexpr const char* kFails = "<fails>";
constexpr const char* kSeparator = "\n----\n";

// SQLite's own verdict on the file at `path`: "ok" for a sound one.
std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result;
    // Read-write access lets SQLite roll back a hot journal that a crash left behind. Without the
    // create flag, a missing file is an error and is not created.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
            result = sqlite3_errmsg(db);
        } else {
            int rc = SQLITE_OK;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                if (!result.empty()) result += "; ";
                result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
            if (rc != SQLITE_DONE) result += sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

std::vector<std::string> Split(const std::string& content) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = content.find(kSeparator, at);
        // For the last part `next` is npos, and substr clamps the length to the end of the text.
        // Empty content gives one empty part, not an empty list.
        parts.push_back(content.substr(at, next - at));
        if (next == std::string::npos) return parts;
        at = next + std::char_traits<char>::length(kSeparator);
    }
}

}  // namespace

Snapshot TakeSnapshot(const Tools& tools, const Environment& env, const std::string& root,
                      const std::vector<std::string>& checked, const std::string& scratch, bool integrity) {
    Snapshot snapshot;
    for (const std::string& folder : checked) {
        if (!snapshot.content.empty()) snapshot.content += kSeparator;
        const std::string dir = (fs::path(root) / folder).string();
        const std::string file = dir + "/" + kDatabaseName;
        if (!fs::exists(file)) {
            snapshot.content += kNone;
            continue;
        }
        const Outcome export_ = RunProgram({tools.netdb, "export", dir}, env, scratch);
        if (export_.status != 0) {
            // A failed export skips the integrity check and leaves `integrity` as it was, which
            // lets Judge tell a failed open from a failed check.
            snapshot.content += kFails;
            snapshot.opened = false;
            snapshot.error += folder + ": " + export_.err;
            continue;
        }
        snapshot.content += export_.out;
        if (!integrity) continue;
        std::string verdict = IntegrityCheck(file);
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict != "ok") {
            snapshot.integrity = false;
            snapshot.error.append(folder).append(": integrity_check: ").append(verdict).append("\n");
        }
    }
    return snapshot;
}

const char* NameOf(Verdict verdict) {
    // Indexed by the enum's value, so the strings must stay in the order of Verdict's enumerators.
    static constexpr const char* kNames[kVerdicts] = {
        "sound",        "does not open",           "integrity_check fails", "a returned write undone",
        "file missing", "neither before nor after"};
    return kNames[static_cast<int>(verdict)];
}

Verdict Judge(const Snapshot& found, const std::vector<std::string>& snapshots, std::size_t low, std::size_t high) {
    // A failed check outranks matching content, so this test comes before the comparison.
    if (!found.integrity) return Verdict::Integrity;
    // Compared before `opened` is looked at: a database that fails to open is still Sound if an
    // allowed snapshot has the same "<fails>" part.
    if (found.content == snapshots[low] || found.content == snapshots[high]) return Verdict::Sound;
    if (!found.opened) return Verdict::DoesNotOpen;
    // Folder by folder: one that holds what an earlier snapshot held lost a
    // step that had returned.
    const std::vector<std::string> parts = Split(found.content);
    const std::vector<std::string> before = Split(snapshots[low]);
    const std::vector<std::string> after = Split(snapshots[high]);
    bool missing = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Folders may match different snapshots. With A1,B1 before and A2,B2 after, a found A2,B1
        // passes here for both folders and ends as Partial.
        if (parts[i] == before[i] || parts[i] == after[i]) continue;
        // Lost returns at once, even if an earlier folder was already noted as missing. With `low`
        // at 0 there is no earlier snapshot, so Lost cannot occur.
        for (std::size_t j = 0; j < low; ++j) {
            if (parts[i] == Split(snapshots[j])[i]) return Verdict::Lost;
        }
        missing = missing || parts[i] == kNone;
    }
    return missing ? Verdict::Missing : Verdict::Partial;
}

}  // namespace powercut
