// Commands on whole database files: exists, check, upload, download, rebuild.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <VarnelDao/CDaoException.h>

#include "Commands.h"
#include "Engine.h"
#include "Messages.h"
#include "Records.h"
#include "Snapshot.h"
#include "TextTable.h"

namespace netdb {
namespace {

// The library takes folders as writable C strings; give it a copy.
std::vector<char> CString(const std::string& s) {
    // The `+ 1` takes in the terminating null: "ab" gives three chars, and an empty string gives
    // one null char, so data() can be handed over as a C string either way.
    return {s.c_str(), s.c_str() + s.size() + 1};
}

// Why the copy is unsound, as a check finds it (Inspect); empty when sound.
std::string UnsoundReason(const Inspection& found, const std::string& folder) {
    // The journal is tested first, so its text wins over any other finding. That text opens with
    // refusedJournal itself, which is why CmdCheck leaves out the file path in front of it.
    if (!found.refusedJournal.empty())
        return found.refusedJournal +
               ": refused as stale, foreign or cut short; look at it, then set it aside with: netdb recover " + folder;
    // The table and mismatch lists are used only for a file that opens; otherwise `cause` is the
    // whole answer.
    if (!found.opens) return found.cause;
    std::string reasons;
    if (!found.missingTables.empty()) {
        std::string list;
        // Two missing names come out as "it lacks the share tables "Unit", "Drive""; one takes
        // "table" without the plural s.
        for (const auto& name : found.missingTables) list += (list.empty() ? "\"" : ", \"") + name + "\"";
        reasons = "it lacks the share table" + std::string(found.missingTables.size() == 1 ? " " : "s ") + list;
    }
    for (const std::string& why : found.mismatches) reasons += (reasons.empty() ? "" : "; ") + why;
    return reasons;
}

}  // namespace

// Without `folder` the engine gets a null pointer and the JSON answer names DIR's file. The yes or
// no is repeated as the exit status, 0 or 1.
int CmdExists(const std::string& dir, const std::optional<std::string>& folder, const Output& output) {
    Session session(TheLibrary(), dir);
    std::int32_t present = 0;
    auto copy = CString(folder.value_or(""));
    Session::Check("IsExistShareDataBase",
                   session.h().IsExistShareDataBase(kDBNetworkInformation, folder ? copy.data() : nullptr, &present));
    if (output.format == Format::Json) {
        Json answer = Json::object();
        answer["file"] = DatabasePath(folder.value_or(dir));
        answer["exists"] = present != 0;
        std::cout << answer.dump(2) << '\n';
    } else {
        std::cout << (present ? "yes" : "no") << '\n';
    }
    return present ? 0 : 1;
}

// Two sources meet here: the engine's `sound` decides the verdict, while Inspect supplies the
// reason, the interrupted write and whether the file opens at all.
int CmdCheck(const std::string& folder, const Output& output) {
    Session session(TheLibrary(), folder);
    std::int32_t sound = 0;
    auto copy = CString(folder);
    const std::string file = DatabasePath(folder);
    const std::uint32_t status = session.h().CheckDataBase(kDBNetworkInformation, copy.data(), &sound);
    // Status 1 is taken out before Session::Check so that the message can name the file that is
    // not there.
    if (status == 1) throw StatusError("CheckDataBase", status, "no " + file);
    Session::Check("CheckDataBase", status);
    const Inspection found = Inspect(file);
    const std::string reason = sound ? "" : UnsoundReason(found, folder);
    const std::string interrupted =
        found.interruptedWrite ? "an interrupted write's journal lies beside it; the next open rolls it back" : "";
    if (output.format == Format::Json) {
        Json answer = Json::object();
        answer["file"] = file;
        answer["sound"] = sound != 0;
        // Both outcomes carry the same keys, with null where there is nothing to say, so a reader
        // of the JSON need not test for their presence.
        answer["reason"] = sound ? Json(nullptr) : Json(reason);
        answer["interrupted_write"] = found.interruptedWrite;
        answer["refused_journal"] = found.refusedJournal.empty() ? Json(nullptr) : Json(found.refusedJournal);
        std::cout << answer.dump(2) << '\n';
    } else if (sound) {
        std::cout << (interrupted.empty() ? "sound\n" : "sound once rolled back: " + file + ": " + interrupted + "\n");
    } else {
        std::cout << "not sound: " << (found.refusedJournal.empty() ? file + ": " : "") << reason << '\n';
    }
    if (sound) return 0;
    // An unsound copy that still opens gives 1, one that cannot be opened gives kExitNotOpenable
    // (5).
    return found.opens ? 1 : kExitNotOpenable;
}

// Works on the files beside the database without a Session, so it does not depend on the database
// being openable. Finding nothing to move is a success too.
int CmdRecover(const std::string& dir) {
    const std::string file = DatabasePath(dir);
    try {
        const std::vector<std::string> moved = dao::files::SetJournalAside(file);
        if (moved.empty()) std::cout << "nothing to set aside beside " << file << '\n';
        for (const std::string& name : moved) std::cout << "set aside " << name << '\n';
    } catch (const CDaoException& e) {
        throw FileError(file,
                        "not recovered: " + StatusCause(static_cast<std::uint32_t>(e.m_pErrorInfo->m_lErrorCode)));
    }
    return 0;
}

// Existence is asked first and `force` does not skip it; `force` skips only the inspection of the
// copy's contents.
int CmdUpload(const std::string& dir, const std::string& folder, bool force) {
    const std::string source = DatabasePath(folder);
    Session session(TheLibrary(), dir);
    std::int32_t present = 0;
    auto copy = CString(folder);
    Session::Check("IsExistShareDataBase",
                   session.h().IsExistShareDataBase(kDBNetworkInformation, copy.data(), &present));
    if (!present) throw StatusError("UpLoadDataBase", 1, "no " + source);
    // A copy without the share tables would be taken, and every later
    // command would fail on the share database it replaced.
    if (!force) {
        // The inspection has to come before UpLoadDataBase, since that call replaces DIR's share
        // database.
        const Inspection found = Inspect(source);
        if (!found.opens || !found.missingTables.empty() || !found.mismatches.empty())
            throw FileError(source,
                            "not uploaded: " + UnsoundReason(found, folder) +
                                "; every later command would fail (--force uploads it all the same)",
                            kExitNotDatabase);
    }
    const std::uint32_t status = session.h().UpLoadDataBase(kDBNetworkInformation, copy.data());
    if (status == 1) throw StatusError("UpLoadDataBase", status, "no " + source);
    Session::Check("UpLoadDataBase", status);
    // Noted before the message is printed, so that a failed print is not taken for a failed
    // upload.
    NoteCommitted();
    std::cout << "uploaded " << source << " to " << DatabasePath(dir) << '\n';
    return 0;
}

int CmdDownload(const std::string& dir, const std::string& folder, const std::string& format) {
    // The engine makes the copy in the format its setting names.
    ::setenv("VARNEL_DAO_COPY_FORMAT", format.c_str(), 1);
    // Must follow the setenv: TheLibrary() may load the library here, and the format has to be in
    // the environment by then.
    Session session(TheLibrary(), dir);
    auto copy = CString(folder);
    Session::Check("DownLoadDataBase", session.h().DownLoadDataBase(kDBNetworkInformation, copy.data()));
    NoteCommitted();
    std::cout << "downloaded " << DatabasePath(dir) << " to " << DatabasePath(folder) << '\n';
    return 0;
}

int CmdRebuild(const std::string& dir) {
    Session session(TheLibrary(), dir);
    const std::uint32_t status = session.h().RemodelDataBase(kDBNetworkInformation);
    // Status 1 gets its own words here; the remaining failures go through Session::Check.
    if (status == 1) throw StatusError("RemodelDataBase", status, "no share database there");
    Session::Check("RemodelDataBase", status);
    NoteCommitted();
    std::cout << "rebuilt " << DatabasePath(dir) << '\n';
    return 0;
}

}  // namespace netdb
