// The text toolbox's lists: the last part dropped, texts exploded into items and pairs, and the key/value
// string lists whose items carry their key as an attached object.
#include "RadOzar/RadOzarStrings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using S = TRadOzarStrings;

namespace {

std::vector<std::string> Texts(const TArrayVariant& items) {
    std::vector<std::string> out;
    for (auto& v : items) out.push_back(v.IsEmpty() ? "<unassigned>" : v.AsText());
    return out;
}

using Items = std::vector<std::string>;

}  // namespace

TEST(StringsLists, DeleteLastTag) {
    EXPECT_EQ(S::DeleteLastTag("a.b.c", "."), "a.b");
    EXPECT_EQ(S::DeleteLastTag(".a.b", "."), "a");  // an empty leading part vanishes
    EXPECT_EQ(S::DeleteLastTag("abc", "."), "");
    EXPECT_EQ(S::DeleteLastTag("", "."), "");
    EXPECT_EQ(S::DeleteLastTag("a;b,c", ";,"), "a;,b");  // split at each character, joined by the whole tag
}

TEST(StringsLists, ExplodeKeepsTheLastCharacterInTheLastItem) {
    struct Case {
        std::string text;
        bool pair;
        Items expected;
    } cases[] = {
        {"a;b", false, {"a", "b"}},
        {"a;", false, {"a;"}},
        {";a", false, {"", "a"}},
        {"a", false, {"a"}},
        {"ação;é", false, {"ação", "é"}},
        {"", false, {"<unassigned>"}},
        {"", true, {"<unassigned>", ""}},
        {"a;b;c", true, {"a", "b", "c", ""}},
        {"a;b", true, {"a", "b"}},
    };
    for (auto& c : cases) EXPECT_EQ(Texts(S::Explode(';', c.text, c.pair)), c.expected) << c.text;
    EXPECT_EQ(Texts(S::Explode(U'€', "1€2", false)), (Items{"1", "2"}));
}

TEST(StringsLists, ExplodeToStringsAddsPairsAsKeyAndValue) {
    TStringList list;
    S::ExplodeToStrings(&list, ';', "a;1;b;2", false);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(S::StringsObjectGetValue(&list, 0), "1");
    EXPECT_EQ(S::StringsObjectGetKey(&list, 0), "a");
    EXPECT_EQ(S::StringsObjectGetValue(&list, 1), "2");
    EXPECT_EQ(S::StringsObjectGet(&list, 1), "b");

    TStringList trimmed;
    S::ExplodeToStrings(&trimmed, std::string(";"), ";a;1;", true);  // the first and last characters go
    ASSERT_EQ(trimmed.Count(), 1);
    EXPECT_EQ(S::StringsObjectGetKey(&trimmed, 0), "a");
    EXPECT_EQ(S::StringsObjectGetValue(&trimmed, 0), "1");

    TStringList odd;
    S::ExplodeToStrings(&odd, ';', "a;1;b", false);  // the last key gets an empty value
    ASSERT_EQ(odd.Count(), 2);
    EXPECT_EQ(S::StringsObjectGetValue(&odd, 1), "");

    TStringList none;
    S::ExplodeToStrings(&none, ';', "x", true);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_THROW(S::ExplodeToStrings(&none, std::string(), "a;1", false), std::invalid_argument);
    EXPECT_THROW(S::ExplodeToStrings(nullptr, ';', "a;1", false), std::invalid_argument);
}

TEST(StringsLists, KeyValueListsReadAndFind) {
    TStringList list;
    S::StringsObjectAdd(&list, "k1", "Um");
    S::StringsObjectAdd(&list, "K1", "Dois");
    list.Add("sem chave");
    S::StringsObjectAdd(&list, "k1", "Três");

    // Reading never raises: a null list, an index out of range or an item without key give "".
    EXPECT_EQ(S::StringsObjectGetKey(nullptr, 0), "");
    EXPECT_EQ(S::StringsObjectGetKey(&list, -1), "");
    EXPECT_EQ(S::StringsObjectGetKey(&list, 4), "");
    EXPECT_EQ(S::StringsObjectGetKey(&list, 2), "");
    EXPECT_EQ(S::StringsObjectGetValue(&list, 2), "sem chave");
    EXPECT_EQ(S::StringsObjectGetValue(&list, 9), "");

    // Finding: the first match, case-sensitive.
    EXPECT_EQ(S::StringsObjectFindByKey(&list, "k1", -1), 0);
    EXPECT_EQ(S::StringsObjectFind(&list, "K1", -1), 1);
    EXPECT_EQ(S::StringsObjectFindByKey(&list, "k2", -7), -7);
    EXPECT_EQ(S::StringsObjectFindByValue(&list, "Três", -1), 3);
    EXPECT_EQ(S::StringsObjectFindByValue(&list, "três", -1), -1);
    EXPECT_THROW(S::StringsObjectFindByKey(nullptr, "k1", -1), std::invalid_argument);
    EXPECT_THROW(S::StringsObjectFindByValue(nullptr, "Um", -1), std::invalid_argument);
    EXPECT_THROW(S::StringsObjectAdd(nullptr, "k", "v"), std::invalid_argument);
}
