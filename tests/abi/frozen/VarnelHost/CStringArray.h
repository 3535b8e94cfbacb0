// A growable array of host strings.
#pragma once

#include <vector>

#include "CString.h"

// Keeps copies of the strings added, in order, and returns each one's index.
class VARNELHOST_API CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int Add(const CString& item) {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    // An index outside the array throws std::out_of_range, negative ones included.
    const CString& GetAt(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
