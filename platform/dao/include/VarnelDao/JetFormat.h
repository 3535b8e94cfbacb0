// What the engine relies on in a Jet 3.0 / 4.0 database file it reads (the
// reader, libmdb, does the rest). A Jet file read is never written; the Jet
// 3.0 files the engine writes as copies follow jet/Jet3*.h, built on these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dao::jetformat {

// Page 0 opens with these 20 bytes: 00 01 00 00, "Standard Jet DB", NUL.
constexpr std::array<unsigned char, 20> kSignature = {0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n', 'd', 'a',
                                                      'r',  'd',  ' ',  'J',  'e', 't', ' ', 'D', 'B', 0x00};

// The version byte, and the page size each version uses.
constexpr std::size_t kVersionOffset = 0x14;
constexpr unsigned char kVersionJet3 = 0;
constexpr unsigned char kVersionJet4 = 1;
constexpr std::size_t kPageSizeJet3 = 2048;
constexpr std::size_t kPageSizeJet4 = 4096;

// The header from offset 0x18 on is stored XOR-masked with a fixed key
// stream. The fields read here, with the mask bytes at their places:
// the code page of Jet 3.0 text (both versions), and the sort order (LCID),
// which the two versions keep at different places.
constexpr std::size_t kCodePageOffset = 0x3C;
constexpr std::array<unsigned char, 2> kCodePageMask = {0x7B, 0x42};
constexpr std::size_t kSortOrderOffsetJet3 = 0x3A;
constexpr std::array<unsigned char, 2> kSortOrderMaskJet3 = {0xE4, 0xC3};
constexpr std::size_t kSortOrderOffsetJet4 = 0x6E;
constexpr std::array<unsigned char, 2> kSortOrderMaskJet4 = {0x01, 0x1B};
constexpr std::size_t kHeaderBytes = 0x80;  // all of the above lies before this

// The system table of objects: its definition is on this page.
constexpr std::uint32_t kSystemTablePage = 2;
constexpr std::size_t kMinPages = kSystemTablePage + 1;
constexpr const char* kSystemTableName = "MSysObjects";
constexpr const char* kSystemColumnId = "Id";
constexpr const char* kSystemColumnName = "Name";
constexpr const char* kSystemColumnType = "Type";
constexpr const char* kSystemColumnFlags = "Flags";
constexpr const char* kSystemColumnProperties = "LvProp";
// An object's properties (a long value): a 4-byte mark, then blocks that each
// open with their 32-bit length (counting this header of 6 bytes). The engine
// reads none of them; it only checks that they are whole.
constexpr std::array<char, 4> kPropertiesMarkJet3 = {'K', 'K', 'D', '\0'};
constexpr std::array<char, 4> kPropertiesMarkJet4 = {'M', 'R', '2', '\0'};
constexpr std::size_t kPropertyBlockHeader = 6;
// A binary type that Jet 4.0 files hold only in one of their system tables;
// allowed there, never in a table the engine imports.
constexpr int kTypeSystemBinary = 0x11;
// A user table: Type 1, and none of the system flag bits set; the low 24 bits
// of its Id are its definition page.
constexpr std::int32_t kObjectTypeTable = 1;
constexpr std::uint32_t kSystemFlags = 0x80000002u;
constexpr std::uint32_t kIdPageMask = 0x00FFFFFFu;

// A table's page map: a type byte (0 an inline bitmap, 1 a list of bitmap
// pages), then at least one 32-bit page number.
constexpr std::size_t kMinPageMapBytes = 5;
constexpr unsigned char kPageMapInline = 0;
constexpr unsigned char kPageMapPages = 1;
// A data page opens with its type byte (1), and names the definition page of
// its table at this offset.
constexpr unsigned char kPageData = 1;
constexpr std::size_t kDataPageTableOffset = 4;
// A row's offset on its data page; the top bits are flags.
constexpr int kRowOffsetMask = 0x1FFF;

// Jet's limits: columns in a table, characters in a name or a Text column.
constexpr std::size_t kMaxColumns = 255;
constexpr std::size_t kMaxNameChars = 64;
constexpr std::size_t kMaxTextChars = 255;

// Long values (Memo, OLE): the in-row header before inline data, and the
// bits of its first word (flags, then the length in the low 24 bits).
constexpr std::size_t kLongValueHeader = 12;
constexpr std::uint32_t kLongValueLengthMask = 0x00FFFFFFu;

// Jet 4.0 text beginning with these two bytes is compressed: single bytes
// stand for characters U+0000 to U+00FF, and each 0x00 byte switches between
// that mode and plain UTF-16LE.
constexpr unsigned char kCompressedMark0 = 0xFF;
constexpr unsigned char kCompressedMark1 = 0xFE;

// Date/Time: days since this date, the fraction the time of day; before it,
// the whole part counts days back and the fraction still runs forward.
constexpr int kEpochYear = 1899;
constexpr int kEpochMonth = 12;
constexpr int kEpochDay = 30;
// Currency: a 64-bit count of 1/10000.
constexpr int kCurrencyScale = 4;

// Sizes of the values of fixed size, in bytes.
constexpr std::size_t kSizeByte = 1;
constexpr std::size_t kSizeInteger = 2;
constexpr std::size_t kSizeLong = 4;
constexpr std::size_t kSizeCurrency = 8;
constexpr std::size_t kSizeSingle = 4;
constexpr std::size_t kSizeDouble = 8;
constexpr std::size_t kSizeDateTime = 8;
constexpr std::size_t kSizeGuid = 16;
constexpr std::size_t kSizeNumeric = 17;  // sign byte, then 128 bits

// The code page of share databases, and the sort order used when a header
// names none. A Jet 3.0 header whose code page is 0 means the western one,
// as Jet reads it.
constexpr std::uint16_t kCodePageWestern = 1252;
constexpr std::uint16_t kCodePageUnset = 0;
constexpr std::uint16_t kSortOrderGeneral = 0x0409;

}  // namespace dao::jetformat
