// Open types, options and format codes the engine understands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dao {

// Recordset open types.
constexpr int kOpenDynaset = 2;
constexpr int kOpenSnapshot = 4;

// Recordset options (bit flags).
constexpr int kReadOnly = 4;
constexpr int kInconsistent = 16;
constexpr int kSeeChanges = 512;

// Database format passed to CDaoDatabase::Create (Jet version 3.0).
constexpr int kVersion30 = 32;

// Field types (Jet codes).
constexpr std::int16_t kTypeBoolean = 1;
constexpr std::int16_t kTypeInteger = 3;
constexpr std::int16_t kTypeLong = 4;
constexpr std::int16_t kTypeText = 10;
// Jet's other storage type codes, met only in Jet files read by the engine.
// Their columns are carried as text and keep the code (docs/file-format.md).
constexpr std::int16_t kTypeByte = 2;
constexpr std::int16_t kTypeCurrency = 5;
constexpr std::int16_t kTypeSingle = 6;
constexpr std::int16_t kTypeDouble = 7;
constexpr std::int16_t kTypeDateTime = 8;
constexpr std::int16_t kTypeBinary = 9;
constexpr std::int16_t kTypeOle = 11;
constexpr std::int16_t kTypeMemo = 12;
constexpr std::int16_t kTypeGuid = 15;
constexpr std::int16_t kTypeNumeric = 16;

// The general sort order with code page 1252.
constexpr const char* kLocaleGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Database format codes accepted in the options of Create and of compaction
// (Jet's version flags); 0 means "the default" (Create) or "keep" (compaction).
constexpr int kVersion10 = 1;
constexpr int kVersion11 = 8;
constexpr int kVersion20 = 16;
constexpr int kVersionMask = kVersion10 | kVersion11 | kVersion20 | kVersion30;
// Jet 4.0's format code: recorded for databases read from Jet 4.0 files, not
// accepted in the options of Create or of compaction.
constexpr int kVersion40 = 64;

// Jet's fixed sizes of the non-text types, and the widest text column.
constexpr std::int32_t kSizeBoolean = 1;
constexpr std::int32_t kSizeInteger = 2;
constexpr std::int32_t kSizeLong = 4;
constexpr std::int32_t kMaxTextSize = 255;
// Longest object name (tables, fields), in characters.
constexpr std::size_t kMaxNameLength = 64;

// File marks: a file is one of ours only when it carries this application id
// and a revision from 1 to kFormatRevision.
constexpr std::int32_t kApplicationId = 0x564E4442;  // "VNDB"
constexpr std::int32_t kFormatRevision = 1;

// The engine's own table of database properties; no caller's query can name it.
constexpr const char* kPropertiesTable = "_VarnelDaoProperties";
constexpr const char* kPropertyVersion = "Version";
constexpr const char* kPropertyLocale = "Locale";

// The engine's own indexes: one on each column of these names, in every
// table that has one (names compare without case). They are the columns the
// library's statements select rows by, so that a selection reads only the
// rows it finds. They change no result and no row order: every statement the
// engine runs orders by its sort keys and then by rowid.
constexpr const char* kIndexedColumns[] = {"CPU ID",        "UNIT ID",        "DRIVE ID",
                                           "Relay UNIT ID", "Network Number", "Cpu Type Name"};
// Property recording the set of engine indexes the file's tables carry; a
// file without it (made before the indexes) gets them at its first writable open.
constexpr const char* kPropertyIndexes = "Indexes";
constexpr std::int32_t kIndexRevision = 1;
// Property naming the database: 32 hexadecimal digits drawn when the file is
// made (a compacted copy draws its own), which a journal or WAL beside the
// file must carry to be applied to it (ForeignJournal.h).
constexpr const char* kPropertyIdentity = "Identity";
// Property counting the engine's write transactions: every one changes it
// first, so that its journal holds the page that names the database.
constexpr const char* kPropertyWrites = "Writes";

// Settings read from the environment at each open, with their defaults.
constexpr const char* kEnvBusyTimeout = "VARNEL_DAO_BUSY_TIMEOUT_MS";
constexpr const char* kEnvJournalMode = "VARNEL_DAO_JOURNAL_MODE";
constexpr const char* kEnvSynchronous = "VARNEL_DAO_SYNCHRONOUS";
constexpr const char* kEnvPool = "VARNEL_DAO_POOL";
constexpr int kDefaultBusyTimeoutMs = 5000;
// Limits of the child process that reads a Jet file: wall-clock time (CPU
// time follows it), and memory beyond what the process already maps (also
// the most the reader may hand over).
constexpr const char* kEnvJetTimeout = "VARNEL_DAO_JET_TIMEOUT_MS";
constexpr const char* kEnvJetMemory = "VARNEL_DAO_JET_MEMORY_MB";
// The Windows code page of the text of Jet 3.0 files, for a file whose own
// is wrong (a number such as 1251); unset keeps the file's.
constexpr const char* kEnvJetCodePage = "VARNEL_DAO_JET_CODEPAGE";
constexpr int kDefaultJetTimeoutMs = 10000;
constexpr int kMinJetTimeoutMs = 1;
constexpr int kMaxJetTimeoutMs = 600000;
constexpr int kDefaultJetMemoryMb = 1024;
constexpr int kMinJetMemoryMb = 16;
constexpr int kMaxJetMemoryMb = 65536;
// The format of the copies made for others (CDaoWorkspace::CopyOptions):
// "sqlite" (the default) or "jet3".
constexpr const char* kEnvCopyFormat = "VARNEL_DAO_COPY_FORMAT";
constexpr const char* kCopyFormatJet3 = "jet3";
constexpr const char* kCopyFormatSqlite = "sqlite";

}  // namespace dao
