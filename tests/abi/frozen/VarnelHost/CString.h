// The host's single-byte string, the least that the host interfaces need.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "VarnelHostExport.h"

// Wraps a std::string so that host code can pass text as an object or as a C pointer. A null
// pointer counts as empty text when constructing or assigning, and appending one changes nothing.
class VARNELHOST_API CString {
public:
    CString() = default;
    CString(const char* psz) : m_str(psz ? psz : "") {}  // NOLINT: implicit, like the host's
    CString(std::string str) : m_str(std::move(str)) {}  // NOLINT

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const char* GetString() const { return m_str.c_str(); }
    // The pointer belongs to this object and is good only until the string is changed or
    // destroyed.
    operator const char*() const { return m_str.c_str(); }  // NOLINT
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it, as it does
    // for an index equal to the length.
    char GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }

    CString& operator=(const char* psz) {
        m_str = psz ? psz : "";
        return *this;
    }
    CString& operator+=(const char* psz) {
        if (psz) m_str += psz;
        return *this;
    }
    CString& operator+=(char ch) {
        m_str += ch;
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_str += other.m_str;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }

    const std::string& str() const { return m_str; }

private:
    std::string m_str;
};
