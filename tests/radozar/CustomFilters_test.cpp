// The saved-filter language: what a typed filter becomes as a condition on a field.
#include "RadOzar/SysCustomFiltersClass.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(CustomFilterLanguage, TypedTextsBecomeConditions) {
    struct TCase {
        const char* content;
        const char* condition;
    } cases[] = {
        {"12", "( #FUNC IN (12))"},
        {"5-3", "( #FUNC BETWEEN 3 AND 5)"},
        {"9-2", "( #FUNC BETWEEN 2 AND 9)"},
        {"*7", " NOT #FUNC IN (7)"},
        {"1;3-5;*7;*10-12;9",
         "( #FUNC IN (1,9) OR  #FUNC BETWEEN 3 AND 5) AND  NOT #FUNC IN (7) AND  #FUNC NOT BETWEEN 10 AND 12"},
        // A trailing "*" or "-" is dropped before the items are read.
        {"7*", "( #FUNC IN (7))"},
        {"7-", "( #FUNC IN (7))"},
        // Blanks are ignored; "-5" is a negative value, not a range.
        {"1; 3 ;", "( #FUNC IN (1,3))"},
        {"-5", "( #FUNC IN (-5))"},
        {"1-2;4-6", "( #FUNC BETWEEN 1 AND 2 OR  #FUNC BETWEEN 4 AND 6)"},
        {"*1-2;*4-6", " #FUNC NOT BETWEEN 1 AND 2 AND  #FUNC NOT BETWEEN 4 AND 6"},
        // Empty items are skipped.
        {"1;;2", "( #FUNC IN (1,2))"},
        // Nothing to filter.
        {"", ""},
        {"   ", ""},
        {"*", ""},
        {"-", ""},
        {";", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TSYS_CUSTOM_FILTERS_DAO::MakeFilter("#FUNC", c.content), c.condition) << c.content;
}

TEST(CustomFilterLanguage, OnlyIntegersReachTheCondition) {
    // The text becomes SQL: a value or bound that is not an integer is refused, quotes and words included.
    struct TCase {
        const char* content;
        const char* message;
    } cases[] = {
        {"1;2) OR (1=1", "'2)OR(1=1' is not a valid integer value"},
        {"'abc'", "''abc'' is not a valid integer value"},
        {"a-3", "'a' is not a valid integer value"},
        {"1-x", "'x' is not a valid integer value"},
        {"-5-3", "'-5-3' is not a valid integer value"},
        {"99999999999", "'99999999999' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            TSYS_CUSTOM_FILTERS_DAO::MakeFilter("#FUNC", c.content);
            ADD_FAILURE() << c.content << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.content;
        }
    }
}
