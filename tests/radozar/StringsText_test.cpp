// The text toolbox: splitting and counting, numbers kept, padding by characters, the character filters,
// accents and upper case, hexadecimal codes, and the states' area codes.
#include "RadOzar/RadOzarStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using S = TRadOzarStrings;

// Each check gives a text to a static method and compares the result, with no state carried from
// one to the next. Accents and the euro sign appear on purpose: they take several bytes in UTF-8,
// and the methods must work by character. Empty texts, positions out of range and unknown codes
// mostly give an empty text or 0 rather than an error.
TEST(StringsText, SplitCountAndSets) {
    EXPECT_EQ(S::Split("a;b,,c", ";,"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(S::Split(";", ";"), (std::vector<std::string>{"", ""}));
    // An empty text has no items at all, while a lone separator has two empty ones.
    EXPECT_TRUE(S::Split("", ";").empty());
    EXPECT_EQ(S::Split("ação|é", "|"), (std::vector<std::string>{"ação", "é"}));
    EXPECT_EQ(S::CountStr("ab", "abcabab"), 3);
    // Matches do not overlap: aaaa holds aa twice, not three times.
    EXPECT_EQ(S::CountStr("aa", "aaaa"), 2);
    EXPECT_EQ(S::CountStr("", "abc"), 0);
    EXPECT_EQ(S::CountStr("x", ""), 0);
    EXPECT_TRUE(S::StringInSet("b", {"a", "b"}));
    EXPECT_FALSE(S::StringInSet("B", {"a", "b"}));
    EXPECT_EQ(S::GetTypeSTRField(TTypeSTRField::tsfCurrSQL), 14);
    EXPECT_EQ(S::GetTypeSTRField(14), TTypeSTRField::tsfCurrSQL);
    EXPECT_EQ(S::IntegerZeroToEmpty(0), "");
    EXPECT_EQ(S::IntegerZeroToEmpty(-3), "-3");
}

TEST(StringsText, NumbersAndPadding) {
    EXPECT_EQ(S::EmptyLeadingZeros("0012"), "12");
    // A text of zeros alone ends up empty, with no last zero kept.
    EXPECT_EQ(S::EmptyLeadingZeros("000"), "");
    EXPECT_EQ(S::OnlyNumber("(11) 9876-5432", ""), "1198765432");
    // The second argument lists further characters to keep, here the decimal comma.
    EXPECT_EQ(S::OnlyNumber("1.234,56 €", ","), "1234,56");
    EXPECT_EQ(S::OnlyNumber("R$ 1€2", "€"), "12");  // a character above 255 is never kept
    struct Case {
        std::string value;
        int length;
        // Padding in front keeps the start of a value that is too long, padding behind keeps its
        // end: 123456 in 4 gives 1234 or 3456. ção counts as three characters, so one zero is
        // added.
        bool front;
        std::string expected;
    } cases[] = {
        {"12", 5, true, "00012"}, {"12", 5, false, "12000"}, {"123456", 4, true, "1234"},
        {"123456", 4, false, "3456"}, {"ção", 4, true, "0ção"}, {"x", 0, true, ""},
    };
    for (auto& c : cases) EXPECT_EQ(S::PadC(c.value, c.length, "0", c.front), c.expected) << c.value << " " << c.length;
    EXPECT_EQ(S::LPad(int64_t{7}, 3, "0"), "007");
    EXPECT_EQ(S::RPad(std::string("ab"), 4, "*"), "ab**");
    EXPECT_EQ(S::SetSize("ab", 4), "ab  ");
    // A longer text loses its start here, not its end.
    EXPECT_EQ(S::SetSize("abcdef", 4), "cdef");
}

TEST(StringsText, Characters) {
    // Accented letters are dropped, not turned into plain ones; ChangeAccents below does that for
    // ç and ã, but drops Ñ and the punctuation.
    EXPECT_EQ(S::CleanText("Ação 12-b!"), "Ao12b");
    EXPECT_EQ(S::SpaceCleanChar("a#b~c€d/"), "a b c d/");
    EXPECT_EQ(S::ChangeAccents("Ação à Ñandu, ü 1!"), "Acao a andu u 1");
    EXPECT_EQ(S::SpecialUpperCase("ação ñ ÿ x"), "AÇÃO Ñ Y X");
    EXPECT_EQ(S::StrToHex("A\n"), "410A");
    // The codes are those of the characters, not of their UTF-8 bytes, and vary in length: two
    // digits for é, four for the euro sign.
    EXPECT_EQ(S::StrToHex("é€"), "E920AC");
}

TEST(StringsText, StatesAndTheirAreaCodes) {
    EXPECT_EQ(S::GetDDDByUF("SP"), 11);
    EXPECT_EQ(S::GetDDDByUF("BA"), 73);
    EXPECT_EQ(S::GetDDDByUF("MT"), 66);
    EXPECT_EQ(S::GetDDDByUF("SC"), 47);
    // Lower case is not recognised and gives 0, like an empty state.
    EXPECT_EQ(S::GetDDDByUF("sp"), 0);
    EXPECT_EQ(S::GetDDDByUF(""), 0);
    auto ufs = S::GetListUF();
    // The 26 states and the Federal District.
    EXPECT_EQ(ufs->Info().size(), 27u);
    EXPECT_EQ(ufs->GetValueString("RJ", ""), "RJ");
    auto yesNo = S::GetListSimNao();
    EXPECT_EQ(yesNo->GetValueString("N", ""), "N - Não");
    EXPECT_EQ(yesNo->GetValueString("S", ""), "S - Sim");
}

TEST(StringsText, BetweenTags) {
    const std::string xml = "<a>1</a><a>2</a>";
    struct Case {
        // Positions count from 1, negative ones from the end, so -1 is the last item. Zero and
        // positions beyond either end give an empty text.
        int position;
        bool withTags;
        std::string expected;
    } cases[] = {{1, false, "1"}, {-1, false, "2"}, {2, true, "<a>2</a>"}, {3, false, ""}, {0, false, ""}, {-3, false, ""}};
    for (auto& c : cases) EXPECT_EQ(S::ExtractBetweenTags(xml, "<a>", "</a>", c.position, c.withTags, true), c.expected) << c.position;
    // With the same mark on both sides, the one that closes an item also opens the next, so item 2
    // is the text between the second and third bars.
    EXPECT_EQ(S::ChangeBetweenTags("|1|2|3|", "X", "|", "|", 2, false, false), "|1|X|3|");
    EXPECT_EQ(S::ChangeBetweenTags(xml, "9", "<a>", "</a>", -1, false, true), "<a>1</a><a>9</a>");
    EXPECT_EQ(S::ChangeBetweenTags("antes<a>1</a>depois", "2", "<a>", "</a>", 1, false, true), "<a>2</a>");  // outside text goes
    EXPECT_EQ(S::ChangeBetweenTags(xml, "", "<a>", "</a>", 2, false, true), "2");  // no new value: extracts
    // An opening tag that is never closed is no item.
    EXPECT_EQ(S::ExtractBetweenTags("<a>sem fim", "<a>", "</a>", 1, false, true), "");
}

TEST(StringsText, PartsOfAPhone) {
    using P = TPartPhoneType;
    // With eleven digits the first two are the area code, and the dash stands before the last
    // four.
    EXPECT_EQ(S::GetPartPhone("(11) 98765-4321", P::pfAll, true), "(11)98765-4321");
    EXPECT_EQ(S::GetPartPhone("(11) 98765-4321", P::pfDDD, true), "(11)");
    EXPECT_EQ(S::GetPartPhone("(11) 98765-4321", P::pfNumber, false), "987654321");
    // Eight digits are taken as a number without an area code, so no parentheses appear.
    EXPECT_EQ(S::GetPartPhone("3333-4444", P::pfAll, true), "3333-4444");
    EXPECT_EQ(S::GetPartPhone("1133334444", P::pfAll, true), "(11)3333-4444");
    EXPECT_EQ(S::GetPartPhone("1133334444", P::pfAll, false), "1133334444");
    EXPECT_EQ(S::GetPartPhone("12345", P::pfNumber, true), "1-2345");
    // Four digits are too few for a number and give an empty text, while five are still formatted.
    EXPECT_EQ(S::GetPartPhone("1234", P::pfAll, true), "");
}
