// A private copy of a database file as the next open would find it, for a
// check that must not change what it checks, and the setting aside of a
// journal the engine refuses.
#pragma once

#include <string>
#include <vector>

namespace dao::files {

class Snapshot {
public:
    // Copies the database file at `path` into a new folder that only this
    // process's user may enter, with what the next open would take in from
    // beside it: an interrupted write's hot journal (a journal with content
    // that no connection is writing), or the content of a WAL. The file is
    // read under its shared lock (no writer commits meanwhile), a WAL-mode
    // file through a strictly read-only connection; nothing in or beside
    // the file is written. Throws as VfsFile for the file, the mapped error
    // when the copy cannot be made, SQLITE_BUSY's error when a writer is
    // committing throughout the busy timeout.
    explicit Snapshot(const std::string& path);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // The copy: open it as the file would be opened (which rolls back the
    // interrupted write there, in the private folder).
    const std::string& path() const noexcept { return m_copy; }
    // True when a hot journal lay beside the file: the next open of the file
    // rolls that write back.
    bool InterruptedWrite() const noexcept { return m_interrupted; }
    // The journal or WAL taken along with the file; empty when none.
    const std::string& SideFile() const noexcept { return m_side; }

private:
    std::string m_folder;  // the private folder
    std::string m_copy;
    std::string m_side;
    bool m_interrupted = false;
};

// Moves the journal and the WAL beside the database file at `path` aside,
// each to "<its name>.set-aside-<UTC date and time>" in the same folder (never
// replacing a file of that name), and returns the new names. Refuses with
// 3218 (locked) while a connection holds the file's write lock: a journal
// being written is no interrupted one. Nothing is deleted.
std::vector<std::string> SetJournalAside(const std::string& path);

}  // namespace dao::files
