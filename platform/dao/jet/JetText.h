// Jet text as UTF-8: Jet 3.0 text is in the file's code page, Jet 4.0 text
// is UTF-16LE, possibly compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dao::jetfile {

class TextDecoder {
public:
    // For a file of that version and code page. Throws 3343 when the code
    // page of a Jet 3.0 file has no converter here.
    TextDecoder(unsigned char version, std::uint16_t codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Keeps the text's length in characters. Jet 3.0 text in code page 1252
    // keeps every byte (CodePage.h). In another code page a byte the code
    // page leaves undefined never becomes another character: one of 0x80 to
    // 0x9F is kept as the C1 control of its value (as code page 1252 keeps
    // its own), any other (or a sequence cut short) throws 3343. In Jet 4.0
    // text an unpaired UTF-16 unit or odd byte becomes U+FFFD.
    std::string ToUtf8(std::string_view raw) const;

private:
    struct Converter;
    unsigned char m_version;
    bool m_western;  // code page 1252: the engine's own lossless table
    std::unique_ptr<Converter> m_converter;
};

// The number of characters (code points) of valid UTF-8 text.
std::size_t CountChars(std::string_view utf8) noexcept;

// Jet 4.0 text (compressed or not) as UTF-8.
std::string Utf16JetToUtf8(std::string_view raw);

}  // namespace dao::jetfile
