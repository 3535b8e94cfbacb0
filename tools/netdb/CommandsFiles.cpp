// Commands on whole database files: exists, check, upload, download, rebuild.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "Commands.h"
#include "Engine.h"
#include "Messages.h"
#include "Records.h"
#include "TextTable.h"

namespace netdb {
namespace {

// The library takes folders as writable C strings; give it a copy.
std::vector<char> CString(const std::string& s) {
    return {s.c_str(), s.c_str() + s.size() + 1};
}

// Why the library found the copy unsound: what the engine says when the
// file is opened and its tables are looked at as the library's test does.
// The library's test has already waited for a held lock; the reason
// finder asks at once, so that a busy file ends within --timeout.
std::string UnsoundReason(const std::string& file) {
    const char* saved = std::getenv("VARNEL_DAO_BUSY_TIMEOUT_MS");
    const std::string waited = saved ? saved : "";
    ::setenv("VARNEL_DAO_BUSY_TIMEOUT_MS", "0", 1);
    struct Restore {
        const std::string& value;
        bool had;
        ~Restore() {
            if (had)
                ::setenv("VARNEL_DAO_BUSY_TIMEOUT_MS", value.c_str(), 1);
            else
                ::unsetenv("VARNEL_DAO_BUSY_TIMEOUT_MS");
        }
    } restore{waited, saved != nullptr};
    try {
        const auto missing = MissingTables(file);
        if (missing.empty()) return "it cannot be queried";
        std::string list;
        for (const auto& name : missing) list += (list.empty() ? "\"" : ", \"") + name + "\"";
        return "it lacks the share table" + std::string(missing.size() == 1 ? " " : "s ") + list;
    } catch (const FileError& e) {
        // A held lock is no fault of the copy: the answer is "busy".
        if (e.code() == kExitBusy) throw;
        // "FILE: cannot open: status ...": the cause without the file.
        const std::string what = e.what();
        return what.substr(std::min(what.size(), e.file().size() + 2));
    }
}

}  // namespace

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

int CmdCheck(const std::string& folder, const Output& output) {
    Session session(TheLibrary(), folder);
    std::int32_t sound = 0;
    auto copy = CString(folder);
    const std::string file = DatabasePath(folder);
    const std::uint32_t status = session.h().CheckDataBase(kDBNetworkInformation, copy.data(), &sound);
    if (status == 1) throw StatusError("CheckDataBase", status, "no " + file);
    Session::Check("CheckDataBase", status);
    const std::string reason = sound ? "" : UnsoundReason(file);
    if (output.format == Format::Json) {
        Json answer = Json::object();
        answer["file"] = file;
        answer["sound"] = sound != 0;
        answer["reason"] = sound ? Json(nullptr) : Json(reason);
        std::cout << answer.dump(2) << '\n';
    } else if (sound) {
        std::cout << "sound\n";
    } else {
        std::cout << "not sound: " << file << ": " << reason << '\n';
    }
    return sound ? 0 : 1;
}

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
        const auto missing = MissingTables(source);
        if (!missing.empty())
            throw FileError(source,
                            "not uploaded: " + UnsoundReason(source) +
                                "; every later command would fail (--force uploads it all the same)",
                            kExitNotDatabase);
    }
    const std::uint32_t status = session.h().UpLoadDataBase(kDBNetworkInformation, copy.data());
    if (status == 1) throw StatusError("UpLoadDataBase", status, "no " + source);
    Session::Check("UpLoadDataBase", status);
    NoteCommitted();
    std::cout << "uploaded " << source << " to " << DatabasePath(dir) << '\n';
    return 0;
}

int CmdDownload(const std::string& dir, const std::string& folder, const std::string& format) {
    // The engine makes the copy in the format its setting names.
    ::setenv("VARNEL_DAO_COPY_FORMAT", format.c_str(), 1);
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
    if (status == 1) throw StatusError("RemodelDataBase", status, "no share database there");
    Session::Check("RemodelDataBase", status);
    NoteCommitted();
    std::cout << "rebuilt " << DatabasePath(dir) << '\n';
    return 0;
}

}  // namespace netdb
