#include "Settings.h"

#include <strings.h>
#include <cstdlib>

#include <charconv>
#include <cstring>

#include "VarnelDao/DaoConstants.h"

namespace dao {
namespace {

struct Choice {
    const char* name;
    const char* sql;
};

constexpr Choice kJournalModes[] = {
    {"DELETE", "PRAGMA journal_mode=DELETE"},
    {"TRUNCATE", "PRAGMA journal_mode=TRUNCATE"},
    {"PERSIST", "PRAGMA journal_mode=PERSIST"},
    {"WAL", "PRAGMA journal_mode=WAL"},
};

constexpr Choice kSynchronous[] = {
    {"OFF", "PRAGMA synchronous=OFF"},
    {"NORMAL", "PRAGMA synchronous=NORMAL"},
    {"FULL", "PRAGMA synchronous=FULL"},
    {"EXTRA", "PRAGMA synchronous=EXTRA"},
};

constexpr int kMaxBusyTimeoutMs = 600000;

// Compares without regard to case, so "wal" selects the WAL entry; an unset or unmatched value
// gives `fallback`.
template <std::size_t N>
const char* Pick(const char* variable, const Choice (&choices)[N], const char* fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return fallback;
    for (const Choice& c : choices) {
        if (strcasecmp(value, c.name) == 0) return c.sql;
    }
    return fallback;
}

bool PoolFromEnvironment() {
    const char* value = std::getenv(kEnvPool);
    // Only the exact text "0" turns pooling off; an empty value leaves it on.
    return value == nullptr || std::strcmp(value, "0") != 0;
}

}  // namespace

Settings Settings::FromEnvironment() {
    // The defaults are picked by position, as is kWal below, so reordering either table changes
    // them.
    Settings s{kDefaultBusyTimeoutMs, kJournalModes[0].sql, kSynchronous[3].sql, true};
    if (const char* value = std::getenv(kEnvBusyTimeout)) {
        int ms = 0;
        const char* end = value + std::strlen(value);
        auto [ptr, ec] = std::from_chars(value, end, ms);
        // The whole text must be a number in range: "5000ms" stops before the "m" and "-1" fails
        // the lower bound, so both keep the default.
        if (ec == std::errc() && ptr == end && ms >= 0 && ms <= kMaxBusyTimeoutMs) s.busyTimeoutMs = ms;
    }
    s.journalModeSql = Pick(kEnvJournalMode, kJournalModes, s.journalModeSql);
    s.synchronousSql = Pick(kEnvSynchronous, kSynchronous, s.synchronousSql);
    s.pool = PoolFromEnvironment();
    return s;
}

int CopyFormatFromEnvironment() {
    const char* value = std::getenv(kEnvCopyFormat);
    return value != nullptr && strcasecmp(value, kCopyFormatJet3) == 0 ? kVersion30 : 0;
}

const char* Settings::JournalModeSqlFor(bool networkFileSystem) const noexcept {
    constexpr const char* kWal = kJournalModes[3].sql;
    if (networkFileSystem && std::strcmp(journalModeSql, kWal) == 0) return kJournalModes[0].sql;
    return journalModeSql;
}

bool Settings::SameSetup(const Settings& other) const noexcept {
    // `pool` is left out, so settings that differ only there compare as the same.
    return busyTimeoutMs == other.busyTimeoutMs && std::strcmp(journalModeSql, other.journalModeSql) == 0 &&
           std::strcmp(synchronousSql, other.synchronousSql) == 0;
}

}  // namespace dao
