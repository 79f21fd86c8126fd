#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Table rows named by their case, so a failing row reads as what it is.

// A test name made of the words of what: "-f trailing letters: fault" gives "f_trailing_letters_fault".
std::string case_name(const std::string& what);

// Names each row of a parameterised table by its `what` field.
struct NamedByWhat {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return case_name(info.param.what);
    }
};

// Shows a row in test listings as its `what` rather than as its bytes; put it
// beside the row's type, in the same namespace.
#define CASSORA_PRINT_ROW_AS_WHAT(Row)                              \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os) \
    {                                                               \
        *os << row.what;                                            \
    }
