// Tables of cases: each test of a table is named after its row, so that CTest's list and a
// failure's message say which row it is.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>

// A row of a table of cases, named by its name in the tests' names and in their messages.
struct TNamedCase {
    const char *name;
};

inline std::ostream &operator<<(std::ostream &out, const TNamedCase &row) {
    return out << row.name;
}

// Names each test of a table after its row: the row's own name, or for a table whose rows have
// none (numbers, a button and a setting), the name that the function given makes of the row.
// A test's name holds letters, digits and underscores only: anything else becomes '_'.
template <typename TNaming = std::nullptr_t> struct TCaseName {
    TNaming naming = nullptr;

    template <typename TCase>
    std::string operator()(const ::testing::TestParamInfo<TCase> &info) const {
        std::string name;
        if constexpr (std::is_same_v<TNaming, std::nullptr_t>)
            name = info.param.name;
        else
            name = naming(info.param);
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};
