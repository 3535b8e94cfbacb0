// Definition of a new table, appended to its database in one step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDaoDatabase;

class CDaoTableDef {
public:
    explicit CDaoTableDef(CDaoDatabase* pDatabase);
    ~CDaoTableDef() = default;
    CDaoTableDef(const CDaoTableDef&) = delete;
    CDaoTableDef& operator=(const CDaoTableDef&) = delete;

    // Starts a definition. Attributes other than 0 are not supported.
    void Create(const char* lpszName, std::int32_t lAttributes = 0);
    // Adds a column; columns keep the order of these calls. Types 1, 3, 4, 10
    // (3464 otherwise); a duplicate name (case-insensitive) fails with 3380.
    void CreateField(const char* lpszName, std::int16_t nType, std::int32_t lSize, std::int32_t lAttributes = 0);
    // Creates the table in the database (3010 if a table of that name exists).
    void Append();
    void Close() {}

private:
    struct Column {
        std::string name;
        std::int16_t type;
        std::int32_t size;
    };
    CDaoDatabase* m_pDatabase;
    std::string m_name;
    std::vector<Column> m_columns;
    bool m_bCreated = false;
};
