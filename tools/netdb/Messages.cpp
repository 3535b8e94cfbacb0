// Messages for the statuses the library returns (1, and the Jet error
// numbers that its engine raises), and the one place where netdb prints a
// failure.
#include "Messages.h"

#include <array>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include <VarnelDao/CDaoException.h>
#include <VarnelHost/CException.h>

namespace netdb {
namespace {

constexpr std::array<std::pair<std::uint32_t, const char*>, 24> kMessages{{
    {1, "Not found or not permitted (no copy in the folder, wrong or missing password, no such field)."},
    {3010, "Table already exists."},
    {3020, "Update or CancelUpdate without AddNew or Edit."},
    {3021, "No current record."},
    {3024, "Could not find file."},
    {3026, "Not enough space on disk."},
    {3027, "Cannot update. Database or object is read-only."},
    {3043, "Disk or network error."},
    {3044, "Not a valid path."},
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
    {33537, "Out of memory."},
}};

// What the numbers that a share database file can cause mean for it.
constexpr std::array<std::pair<std::uint32_t, const char*>, 7> kCauses{{
    {3024, "the file does not exist"},
    {3027, "the file or its folder cannot be written"},
    {3044, "the folder does not exist, or the file or its journal is no regular file"},
    {3049, "the file is damaged or cut short"},
    {3078, "the file lacks the share database's tables (a copy of another database?)"},
    {3218, "another program holds the file locked"},
    {3343, "the file is not a share database (not SQLite, another program's file, or a newer revision)"},
}};

std::string WithoutStop(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string StatusMessage(std::uint32_t status) {
    for (const auto& [code, text] : kMessages)
        if (code == status) return text;
    return "Engine error.";
}

FileError::FileError(std::string file, const std::string& what)
    : ToolError(file + ": " + what), m_file(std::move(file)) {}

std::string StatusCause(std::uint32_t status) {
    std::string text = "status " + std::to_string(status) + ": " + WithoutStop(StatusMessage(status));
    for (const auto& [code, cause] : kCauses)
        if (code == status) text += "; " + std::string(cause);
    return text;
}

int ReportFailure(const std::string& subject) {
    const std::string prefix = "netdb: " + (subject.empty() ? std::string() : subject + ": ");
    try {
        throw;
    } catch (const StatusError& e) {
        // Status 1 covers several causes: the command's own detail names it.
        std::cerr << prefix << e.operation() << " failed with ";
        if (e.status() == 1 && !e.detail().empty())
            std::cerr << "status 1: " << e.detail();
        else
            std::cerr << StatusCause(e.status()) << (e.detail().empty() ? "" : "; " + e.detail());
        std::cerr << '\n';
    } catch (const FileError& e) {
        std::cerr << "netdb: " << e.what() << '\n';
    } catch (const ToolError& e) {
        std::cerr << "netdb: " << e.what() << '\n';
    } catch (const CDaoException& e) {
        std::cerr << prefix << StatusCause(static_cast<std::uint32_t>(e.m_pErrorInfo->m_lErrorCode)) << '\n';
    } catch (CFileException* e) {
        // The rebuild's rename reports its failure as the host's file error.
        std::cerr << "netdb: " << e->m_strFileName.GetString() << ": file error (cause " << e->m_cause << ")\n";
        e->Delete();
    } catch (const CFileException& e) {
        std::cerr << "netdb: " << e.m_strFileName.GetString() << ": file error (cause " << e.m_cause << ")\n";
    } catch (const std::exception& e) {
        std::cerr << prefix << e.what() << '\n';
    }
    return 1;
}

}  // namespace netdb
