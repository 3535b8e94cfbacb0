// The engine's workspace, and its whole-file operations.
#pragma once

#include <memory>
#include <string>

namespace dao {
struct Settings;
}

class CDaoWorkspace {
public:
    CDaoWorkspace();
    ~CDaoWorkspace();
    CDaoWorkspace(const CDaoWorkspace&) = delete;
    CDaoWorkspace& operator=(const CDaoWorkspace&) = delete;

    // Opens the default workspace; a name is not supported (null or "" only).
    // The engine's settings are read from the environment here, once: every
    // database opened through the workspace uses them until it is closed.
    void Open(const char* lpszName = nullptr);
    void Close();
    bool IsOpen() const { return m_bOpen; }
    // The settings read at Open; null while closed.
    const dao::Settings* settings() const { return m_settings.get(); }

    // Writes a compacted copy of `source` at `destination`. The source must
    // exist (3024), must be a database of ours or a Jet 3.0 / 4.0 file (3343
    // otherwise; a Jet file gives its user tables, as docs/file-format.md
    // says) and is only read; the destination must not exist (3204) and may
    // not be the source itself, by any name (3045). The copy is written under a temporary
    // name beside the destination, made durable, then moved into place, so a
    // failure never leaves a half-written destination or a temporary file.
    // `locale` becomes the copy's locale; options 0 keeps the source's format.
    // Options kVersion30 write a Jet 3.0 file (jet/JetWriter.h: 3251, 3464,
    // 3047 for what it cannot hold exactly), whose locale must be the general
    // sort order with code page 1252 (3001 otherwise).
    static void CompactDatabase(const char* source, const char* destination, const char* locale, int options = 0);

    // Replaces the content of the existing database `destination` with a
    // compacted copy of `source`, atomically and under the destination's own
    // locks (waiting for other connections up to the busy timeout), so that
    // connections that have it open see either the old or the new content.
    // A destination that is missing, or that is not a database of ours, is
    // replaced as CompactDatabase would write it. Errors as CompactDatabase;
    // the source itself, by any name, is never replaced (3045).
    // A Jet 3.0 copy (options kVersion30) replaces the destination by a move.
    // It throws only with the destination's content as it was: a step that
    // fails once the new content is durable (the commit's last truncate or
    // folder sync) is no failure of the call.
    static void ReplaceDatabase(const char* source, const char* destination, const char* locale, int options = 0);

    // The options of the engine's copies for others (a download): kVersion30
    // when the setting VARNEL_DAO_COPY_FORMAT is jet3, else 0 (SQLite, the
    // source's format).
    static int CopyOptions();

    // Compacts `path` in place (an in-place VACUUM under the file's locks) and
    // sets its locale. The file keeps every table and row; on failure it stays
    // as it was. Missing file: 3024; not ours: 3343.
    static void CompactDatabaseInPlace(const char* path, const char* locale);

private:
    bool m_bOpen = false;
    std::unique_ptr<const dao::Settings> m_settings;
};
