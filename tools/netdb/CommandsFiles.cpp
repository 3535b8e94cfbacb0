// Commands on whole database files: exists, check, upload, download, rebuild.
#include <cstdlib>
#include <iostream>
#include <vector>

#include "Commands.h"
#include "Records.h"

namespace netdb {
namespace {

// The library takes folders as writable C strings; give it a copy.
std::vector<char> CString(const std::string& s) { return {s.c_str(), s.c_str() + s.size() + 1}; }

}  // namespace

int CmdExists(const std::string& dir, const std::optional<std::string>& folder) {
    Session session(TheLibrary(), dir);
    std::int32_t present = 0;
    auto copy = CString(folder.value_or(""));
    Session::Check("IsExistShareDataBase",
                   session.h().IsExistShareDataBase(kDBNetworkInformation, folder ? copy.data() : nullptr, &present));
    std::cout << (present ? "yes" : "no") << '\n';
    return 0;
}

int CmdCheck(const std::string& folder) {
    Session session(TheLibrary(), folder);
    std::int32_t sound = 0;
    auto copy = CString(folder);
    const std::uint32_t status = session.h().CheckDataBase(kDBNetworkInformation, copy.data(), &sound);
    if (status == 1) throw StatusError("CheckDataBase", status, "no " + DatabasePath(folder));
    Session::Check("CheckDataBase", status);
    if (!sound) {
        std::cout << "not sound: " << DatabasePath(folder) << " cannot be opened and queried\n";
        return 1;
    }
    std::cout << "sound\n";
    return 0;
}

int CmdUpload(const std::string& dir, const std::string& folder) {
    Session session(TheLibrary(), dir);
    auto copy = CString(folder);
    const std::uint32_t status = session.h().UpLoadDataBase(kDBNetworkInformation, copy.data());
    if (status == 1) throw StatusError("UpLoadDataBase", status, "no " + DatabasePath(folder));
    Session::Check("UpLoadDataBase", status);
    std::cout << "uploaded " << DatabasePath(folder) << " to " << DatabasePath(dir) << '\n';
    return 0;
}

int CmdDownload(const std::string& dir, const std::string& folder, const std::string& format) {
    // The engine makes the copy in the format its setting names.
    ::setenv("VARNEL_DAO_COPY_FORMAT", format.c_str(), 1);
    Session session(TheLibrary(), dir);
    auto copy = CString(folder);
    Session::Check("DownLoadDataBase", session.h().DownLoadDataBase(kDBNetworkInformation, copy.data()));
    std::cout << "downloaded " << DatabasePath(dir) << " to " << DatabasePath(folder) << '\n';
    return 0;
}

int CmdRebuild(const std::string& dir) {
    Session session(TheLibrary(), dir);
    const std::uint32_t status = session.h().RemodelDataBase(kDBNetworkInformation);
    if (status == 1) throw StatusError("RemodelDataBase", status, "no " + DatabasePath(dir));
    Session::Check("RemodelDataBase", status);
    std::cout << "rebuilt " << DatabasePath(dir) << '\n';
    return 0;
}

}  // namespace netdb
