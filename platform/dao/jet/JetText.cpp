/*
 * Converts the text bytes of a Jet file to UTF-8 by one of three paths, chosen by the file's
 * version and code page. Jet 4.0 text runs through Utf16JetToUtf8, which undoes the compression
 * and feeds code units to Utf16Appender. Jet 3.0 text uses the table for code page 1252, or an
 * iconv converter for another page. The constructor opens that converter once, and ToUtf8 resets
 * and reuses it for each text.
 */
#include "jet/JetText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "CodePage.h"
#include "VarnelDao/JetError.h"
#include "VarnelDao/JetFormat.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;
using codepage::AppendUtf8;

constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;

// Appends UTF-16LE code units as UTF-8; unpaired surrogates become U+FFFD.
class Utf16Appender {
public:
    explicit Utf16Appender(std::string& out) noexcept : m_out(out) {}
    ~Utf16Appender() { Flush(); }
    Utf16Appender(const Utf16Appender&) = delete;
    Utf16Appender& operator=(const Utf16Appender&) = delete;

    void Unit(char16_t u) {
        if (u >= 0xDC00 && u <= 0xDFFF && m_high != 0) {
            // Each half carries ten bits: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            AppendUtf8(m_out, 0x10000 + ((static_cast<char32_t>(m_high) - 0xD800) << 10) + (u - 0xDC00));
            m_high = 0;
            return;
        }
        // A high half still waiting was not followed by its low half, so its U+FFFD goes out ahead
        // of this unit and the order is kept.
        Flush();
        if (u >= 0xD800 && u <= 0xDBFF) {
            m_high = u;
        } else {
            AppendUtf8(m_out, (u >= 0xDC00 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
        }
    }
    void Flush() {
        if (m_high != 0) AppendUtf8(m_out, kReplacement);
        m_high = 0;
    }

private:
    std::string& m_out;
    char16_t m_high = 0;
};

char16_t UnitAt(std::string_view raw, std::size_t i) noexcept {
    // Needs i + 1 inside raw. The unsigned casts keep a byte of 0x80 or more from spreading its
    // sign over the other half.
    return static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
}

}  // namespace

std::string Utf16JetToUtf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    Utf16Appender units(out);
    const bool compressed = raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == fmt::kCompressedMark0 &&
                            static_cast<unsigned char>(raw[1]) == fmt::kCompressedMark1;
    if (!compressed) {
        std::size_t i = 0;
        for (; i + 1 < raw.size(); i += 2) units.Unit(UnitAt(raw, i));
        if (i < raw.size()) units.Unit(kReplacement);  // an odd byte left over
        return out;
    }
    // After the mark, text starts with one byte per character; a zero byte switches the mode and
    // yields nothing. So 41 00 34 12 00 42 gives "A", U+1234, "B". In two-byte mode only the first
    // byte of a pair is tested for zero.
    bool single = true;
    for (std::size_t i = 2; i < raw.size();) {
        if (raw[i] == '\0') {
            single = !single;
            ++i;
        } else if (single) {
            units.Unit(static_cast<unsigned char>(raw[i]));
            ++i;
        } else if (i + 1 < raw.size()) {
            units.Unit(UnitAt(raw, i));
            i += 2;
        } else {
            units.Unit(kReplacement);
            ++i;
        }
    }
    units.Flush();
    return out;
}

// iconv_open's failure value.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

struct TextDecoder::Converter {
    iconv_t cd = kNoConverter;
    ~Converter() {
        if (cd != kNoConverter) iconv_close(cd);
    }
};

TextDecoder::TextDecoder(unsigned char version, std::uint16_t codePage)
    : m_version(version), m_western(codePage == fmt::kCodePageWestern) {
    // Leaves m_converter null for Jet 4.0 and code page 1252; ToUtf8 returns before it would use
    // it in both cases.
    if (m_version != fmt::kVersionJet3 || m_western) return;
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", static_cast<unsigned>(codePage));
    m_converter = std::make_unique<Converter>();
    m_converter->cd = iconv_open("UTF-8", name);
    if (m_converter->cd == kNoConverter) ThrowJetError(jet::kUnrecognizedFormat);
}

// Defined here because unique_ptr needs the complete Converter to delete it.
TextDecoder::~TextDecoder() = default;

// Although const, this moves the state of the shared converter, so two threads must not use one
// decoder at once on the iconv path.
std::string TextDecoder::ToUtf8(std::string_view raw) const {
    if (m_version == fmt::kVersionJet4) return Utf16JetToUtf8(raw);
    if (m_western) return codepage::Cp1252ToUtf8(raw);

    // iconv keeps its state between calls only within one text.
    iconv(m_converter->cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(raw.data());
    std::size_t left = raw.size();
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t rc = iconv(m_converter->cd, &in, &left, &to, &room);
        // Saved at once, since the append below may allocate and change errno.
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        // E2BIG only means that the buffer is full: in and left already stand at the rest, and the
        // next round goes on from there.
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        // A byte without a character. One of 0x80 to 0x9F is kept as the C1
        // control of its value, as code page 1252 keeps its own (CodePage.h);
        // any other (or a sequence cut short) would have to become another
        // character: the text cannot be read as it was written.
        const auto byte = static_cast<unsigned char>(*in);
        if (byte < kFirstC1 || byte > kLastC1) ThrowJetError(jet::kUnrecognizedFormat);
        AppendUtf8(out, byte);
        ++in;
        --left;
        iconv(m_converter->cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::size_t CountChars(std::string_view utf8) noexcept {
    std::size_t n = 0;
    // Counts the bytes that are not of the form 10xxxxxx: of C3 A9, one character, only C3 counts.
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace dao::jetfile
