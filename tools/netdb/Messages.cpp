// Messages for the statuses the library returns (1, and the Jet error
// numbers that its engine raises), and the one place where netdb prints a
// failure.
#include "Messages.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include <VarnelDao/CDaoException.h>
#include <VarnelHost/CException.h>

#include "Convert.h"
#include "jet/JetChild.h"
#include "jet/JetHeader.h"

namespace netdb {
namespace {

// The one status that is neither 1 nor a Jet number: GetZenringTotalStationCount
// returns it when memory runs out (the other operations return 1).
constexpr std::uint32_t kStatusZenringTotalNoMemory = 33537;

// The size must change with the entries: one too many does not compile, and one too few leaves a
// last pair of 0 and a null text, from which StatusMessage(0) would build a string.
constexpr std::array<std::pair<std::uint32_t, const char*>, 25> kMessages{{
    {1, "Not found or not permitted (no copy in the folder, wrong or missing password, no such field)."},
    {3010, "Table already exists."},
    {3020, "Update or CancelUpdate without AddNew or Edit."},
    {3021, "No current record."},
    {3024, "Could not find file."},
    {3026, "Not enough space on disk."},
    {3027, "Cannot update. Database or object is read-only."},
    {3043, "Disk or network error."},
    {3044, "Not a valid path."},
    {3045, "Could not use the file; file already in use."},
    {3049, "Cannot open database: not a database file, or the file is corrupt."},
    {3051, "Cannot open the file: it is opened exclusively by another user, or permission to read it is lacking."},
    {3061, "Too few parameters (an unknown column)."},
    {3075, "Syntax error in query expression."},
    {3078, "Cannot find the input table or query."},
    {3163, "The field is too small to accept the amount of data you attempted to add."},
    {3167, "Record is deleted."},
    {3204, "Database already exists."},
    {3218, "Could not update; currently locked."},
    {3219, "Invalid operation."},
    {3251, "Operation is not supported for this type of object."},
    {3265, "Item not found in this collection."},
    {3343, "Unrecognized database format."},
    {3464, "Data type mismatch in criteria expression."},
    {kStatusZenringTotalNoMemory, "Out of memory."},
}};

// What the numbers that a share database file can cause mean for it.
constexpr std::array<std::pair<std::uint32_t, const char*>, 8> kCauses{{
    {3024, "the file does not exist"},
    {3027, "the file or its folder cannot be written"},
    {3044, "the folder does not exist, or the file or its journal is no regular file"},
    {3045, "the copy would replace its own source (the same file, or a folder that holds it)"},
    {3049, "the file is damaged or cut short"},
    {3078, "the file lacks the share database's tables (a copy of another database?)"},
    {3218, "another program holds the file locked"},
    {3343, "the file is not a share database (not SQLite, another program's file, or a newer revision)"},
}};

// Lets StatusCause go on after an engine text with "; " and a cause: "Disk or network error."
// becomes "Disk or network error". One stop at most is removed.
std::string WithoutStop(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string StatusMessage(std::uint32_t status) {
    for (const auto& [code, text] : kMessages)
        if (code == status) return text;
    // Statuses without a text end here, 3211 and 3260 among them. Those two count as busy, so
    // ReportFailure replaces this text by BusyMessage.
    return "Engine error.";
}

// The base class is built before m_file, so the message reads file before the move empties it.
FileError::FileError(std::string file, const std::string& what, int code)
    : ToolError(file + ": " + what, code), m_file(std::move(file)) {}

// For 3049 this gives "status 3049: Cannot open database: not a database file, or the file is
// corrupt; the file is damaged or cut short". A status without an entry in kCauses ends after the
// engine's text.
std::string StatusCause(std::uint32_t status) {
    std::string text = "status " + std::to_string(status) + ": " + WithoutStop(StatusMessage(status));
    for (const auto& [code, cause] : kCauses)
        if (code == status) text += "; " + std::string(cause);
    return text;
}

// Sorts engine numbers into the few exit statuses a script can act on. Whatever is not listed,
// status 1 and the missing file of 3024 included, becomes kExitNo. A number added to the busy
// group also changes its message, since ReportFailure rewrites busy failures.
ExitCode ExitCodeOfStatus(std::uint32_t status) {
    switch (status) {
        case 3211:  // the table is in use by another
        case 3218:
        case 3260:
            return kExitBusy;
        case 3049:
        case 3078:
        case 3343:
            return kExitNotDatabase;
        case 3026:
        case 3027:
        case 3043:
        case 3044:
        case 3051:
            return kExitIo;
        default:
            return kExitNo;
    }
}

const char* ExitCodeHelp() {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and the caller must not free it.
    static const std::string text = [] {
        std::string out;
        for (const ExitCodeEntry& e : kExitCodes) out += "  " + std::to_string(e.code) + "  " + e.meaning + "\n";
        return out;
    }();
    return text.c_str();
}

namespace {

// What Describe makes of an exception; code is the exit status, not the engine's number.
struct Failure {
    int code;
    std::string message;  // without "netdb: "
};

// What a held lock says: the file, and how long the command waited for it.
std::string BusyMessage(const std::string& file) {
    // The 5000 repeats the default that kEnvironment in Manual.cpp states; the two must change
    // together.
    const char* waited = std::getenv("VARNEL_DAO_BUSY_TIMEOUT_MS");
    return "busy: another program is writing " + (file.empty() ? std::string("the database") : file) + " (waited " +
           (waited ? std::string(waited) : std::string("5000")) + " ms; --timeout MS waits longer)";
}

Failure FromStatus(const std::string& prefix, const std::string& operation, std::uint32_t status,
                   const std::string& detail) {
    // Status 1 covers several causes: the command's own detail names it.
    std::string text = prefix + operation + " failed with ";
    // With status 1 and the detail "no copy", the text ends "failed with status 1: no copy",
    // without the general list of causes. For other statuses the detail follows the cause.
    if (status == 1 && !detail.empty())
        text += "status 1: " + detail;
    else
        text += StatusCause(status) + (detail.empty() ? "" : "; " + detail);
    return {ExitCodeOfStatus(status), text};
}

// Turns the exception being handled into a message and exit status. It may run only inside a catch
// handler, as the bare throw ends the program when no exception is in flight. FileError derives
// from ToolError and so must be caught first, and std::exception comes last as the widest. An
// exception of none of these types passes through to the caller.
Failure Describe(const std::string& subject) {
    const std::string prefix = subject.empty() ? std::string() : subject + ": ";
    try {
        throw;
    } catch (const StatusError& e) {
        return FromStatus(prefix, e.operation(), e.status(), e.detail());
    } catch (const FileError& e) {
        // The error's own file is named here, which may differ from the subject. Otherwise what()
        // already begins with the file, so no prefix is added.
        if (e.code() == kExitBusy) return {kExitBusy, BusyMessage(e.file())};
        return {e.code(), e.what()};
    } catch (const ToolError& e) {
        return {e.code(), e.what()};
    } catch (const CDaoException& e) {
        const auto status = static_cast<std::uint32_t>(e.m_pErrorInfo->m_lErrorCode);
        return {ExitCodeOfStatus(status), prefix + StatusCause(status)};
    } catch (CFileException* e) {
        // The rebuild's rename reports its failure as the host's file error.
        Failure f{kExitIo, std::string(e->m_strFileName.GetString()) + ": file error (cause " +
                               std::to_string(e->m_cause) + ")"};
        // An exception thrown by pointer is freed by its handler, and only after the message has
        // copied the name and cause out of it.
        e->Delete();
        return f;
    } catch (const CFileException& e) {
        return {kExitIo,
                std::string(e.m_strFileName.GetString()) + ": file error (cause " + std::to_string(e.m_cause) + ")"};
    } catch (const std::exception& e) {
        return {kExitNo, prefix + e.what()};
    }
}

}  // namespace

// The line on standard error is written with or without json, so standard output holds nothing but
// the JSON object. A code that kExitCodes does not list is named "no". The code is returned
// unchanged, so that a command can end with this call.
int ReportMessage(const std::string& message, int code, bool json) {
    std::cerr << "netdb: " << message << '\n';
    if (json) {
        const char* name = "no";
        for (const ExitCodeEntry& e : kExitCodes)
            if (e.code == code) name = e.name;
        Json error = Json::object();
        error["error"] = name;
        error["exit"] = code;
        error["message"] = message;
        std::cout << error.dump(2) << '\n';
    }
    return code;
}

int ReportFailure(const std::string& subject, bool json) {
    // Describe comes first because the steps below choose by its exit status. A busy message that
    // already starts with "busy: " came from a FileError and keeps that file's name; any other
    // busy text, with its operation and detail, is replaced by one that names the subject.
    Failure failure = Describe(subject);
    // A Jet file refused by a build that reads none: say so, and what to do.
    if (failure.code == kExitNotDatabase && !subject.empty() && !dao::jetfile::ReaderAvailable() &&
        dao::jetfile::HasJetSignature(subject))
        failure.message +=
            "; it is a Jet file, and this build reads no Jet files (it was built without libmdb: "
            "apt-get install mdbtools-dev, then build again)";
    // A busy status names neither file nor lock: say what it means.
    if (failure.code == kExitBusy && failure.message.rfind("busy: ", 0) != 0) failure.message = BusyMessage(subject);
    return ReportMessage(failure.message, failure.code, json);
}

}  // namespace netdb
