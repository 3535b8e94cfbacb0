// Translations kept by the shape of their text.
//
// The statements callers pass have few shapes, differing only in their
// literals ("... WHERE Unit.[CPU ID] = 7" and "... = 8"). A text is read
// once into its shape (every token, with each Integer and Text literal left
// out) and its literals; a text of a shape translated before takes that
// translation with its own literals bound, so it is neither parsed nor
// written again. The result is exactly what Translate gives for the text,
// errors included: a literal that would not translate (an integer beyond
// 64 bits) is translated in full, which reports it.
//
// Translations refer to the tables the resolver gave; Clear() them whenever
// those may change.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "JetSql.h"

namespace dao::sql {

class TranslationCache {
public:
    // Shapes kept at the most; a cache that is full starts again empty.
    static constexpr std::size_t kMaxShapes = 64;

    // The translation of `jetSql`, as Translate(jetSql, resolve) gives it.
    Translation Get(std::string_view jetSql, const TableResolver& resolve);
    void Clear() noexcept { m_shapes.clear(); }
    std::size_t size() const noexcept { return m_shapes.size(); }

private:
    struct Shape {
        Translation translation;
        std::vector<ParameterSource> sources;  // one per parameter
    };
    std::unordered_map<std::string, Shape> m_shapes;
};

}  // namespace dao::sql
