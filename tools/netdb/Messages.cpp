// Messages for the statuses the library returns: 1, and the Jet error
// numbers that its engine raises.
#include <array>
#include <string>
#include <utility>

#include "Library.h"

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

}  // namespace

std::string StatusMessage(std::uint32_t status) {
    for (const auto& [code, text] : kMessages)
        if (code == status) return text;
    return "Engine error.";
}

}  // namespace netdb
