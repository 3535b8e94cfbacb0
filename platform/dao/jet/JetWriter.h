// Writing a database of ours as a Jet 3.0 file, which Jet readers read whole.
//
// The file has what a Jet engine puts in a new Jet 3.0 database (the
// database definition page; the system tables MSysObjects, MSysACEs,
// MSysQueries and MSysRelationships, with the catalogue's rows) and the user
// tables: their definitions, usage maps and data pages; columns of their Jet
// types and sizes in order, every row in rowid order, text in code page 1252,
// no indexes. docs/file-format.md describes it, and what differs from a
// Jet-made file.
#pragma once

#include <string>

namespace dao {

class Connection;

namespace jetfile {

// Writes the user tables of `source` as a Jet 3.0 file into the existing
// file `path` (its content replaced) and makes it durable. Only what the
// format holds exactly is written; otherwise nothing is, with:
//   3251  a column of another type than Boolean, Integer, Long or Text, a
//         name or text with a character outside code page 1252, or a table
//         or field name that Jet refuses (more than 64 characters, a leading
//         space, a control character or one of ". ! ` [ ]": the message
//         names the first such name and the rule), checked before any page
//         is written;
//   3464  a Null Boolean (Jet has none) or a value outside its column's type;
//   3047  a row, or a table's definition, longer than a page allows;
// and the mapped system error when the file cannot be written.
void WriteJet3File(Connection& source, const std::string& path);

}  // namespace jetfile
}  // namespace dao
