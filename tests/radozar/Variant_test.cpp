// The framework's variant: unassigned apart from Null, its conversions in the Brazilian format, and the
// crossing to the data layer's value.
#include "RadOzar/VariantClass.h"

#include "platform/text/BrFormat.h"

#include <gtest/gtest.h>

#include <string>

using V = TRadOzarVariant;

// A default-constructed variant and Null are two states that must not be mixed: each answers true
// to its own query only, and comparing one with the other gives false.
TEST(Variant, UnassignedIsNotNull) {
    V unassigned;
    EXPECT_TRUE(unassigned.IsEmpty());
    EXPECT_FALSE(unassigned.IsNull());
    EXPECT_TRUE(V::Null().IsNull());
    EXPECT_FALSE(V::Null().IsEmpty());
    EXPECT_FALSE(V::Null() == unassigned);
    // Unassigned converts to the empty value of each kind; Null converts to none.
    EXPECT_EQ(unassigned.AsInteger(), 0);
    EXPECT_EQ(unassigned.AsText(), "");
    EXPECT_FALSE(unassigned.AsBoolean());
    EXPECT_THROW(V::Null().AsInteger(), EVariantTypeCastError);
    // AsType to a text and AsText part ways on Null: the first raises the cast error, the second
    // gives an empty text.
    EXPECT_THROW(V::Null().AsType(TVarType::varUString), EVariantTypeCastError);
    EXPECT_EQ(V::Null().AsText(), "");
}

TEST(Variant, ConversionsBetweenKinds) {
    struct Case {
        V value;
        TVarType to;
        V expected;
    } cases[] = {
        {V("12"), TVarType::varInteger, V(12)},
        {V(" 12 "), TVarType::varInteger, V(12)},
        {V("2,5"), TVarType::varInteger, V(2)},  // floating texts round halves to even
        {V("3,5"), TVarType::varInteger, V(4)},
        {V(2.5), TVarType::varInteger, V(2)},
        {V(true), TVarType::varInteger, V(-1)},
        {V("9000000000"), TVarType::varInt64, V(int64_t{9000000000})},
        {V("1234,5"), TVarType::varDouble, V(1234.5)},
        {V(7), TVarType::varUString, V("7")},
        {V(1234.5), TVarType::varUString, V("1234,5")},
        {V::Currency(1.23456), TVarType::varUString, V("1,2346")},
        {V(false), TVarType::varUString, V("False")},
        {V(), TVarType::varUString, V("")},
        {V("true"), TVarType::varBoolean, V(true)},
        {V("0"), TVarType::varBoolean, V(false)},
        {V("31/12/2024"), TVarType::varDate, V::DateTime(TBrFormat::EncodeDateTime(2024, 12, 31))},
        {V::DateTime(TBrFormat::EncodeDateTime(2024, 12, 31, 10, 20)), TVarType::varUString, V("31/12/2024 10:20:00")},
        {V("1,5"), TVarType::varCurrency, V::Currency(1.5)},
    };
    // EXPECT_TRUE lets the loop go on after a failing row, so one run reports each wrong
    // conversion with its source text and target kind.
    for (auto& c : cases) EXPECT_TRUE(c.value.AsType(c.to) == c.expected) << c.value.AsText() << " -> " << V::VarTypeName(c.to);
}

TEST(Variant, TextsThatAreNoNumberRaiseTheCastError) {
    try {
        // The conversion has to throw, so FAIL is reached only when a text without digits was
        // taken as a number.
        V("abc").AsInteger();
        FAIL() << "no error";
    } catch (const EVariantTypeCastError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (UnicodeString) into type (Integer)");
    }
    EXPECT_THROW(V("1.5").AsFloat(), EVariantTypeCastError);  // a point is no decimal mark here
    // The value is above 2147483647, the largest 32-bit integer. The same text converts to
    // varInt64 in the table above, so the error comes from the range and not from the text.
    EXPECT_THROW(V("9000000000").AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(V("x").AsDateTime(), EVariantTypeCastError);
    EXPECT_THROW(V("talvez").AsBoolean(), EVariantTypeCastError);
}

TEST(Variant, CrossesToTheDataLayerValue) {
    using platform::db::TValue;
    EXPECT_TRUE(V::FromValue(TValue::Null()).IsNull());
    EXPECT_EQ(V::FromValue(TValue::Int(5)).VarType(), TVarType::varInteger);
    // 1 << 40 is 1099511627776, too large for 32 bits, so the integer's value decides the kind: 5
    // stays varInteger and this one becomes varInt64.
    EXPECT_EQ(V::FromValue(TValue::Int(int64_t{1} << 40)).VarType(), TVarType::varInt64);
    const V amount = V::FromValue(TValue::Decimal(12345, -2));  // 123,45
    EXPECT_EQ(amount.VarType(), TVarType::varCurrency);
    // The raw currency counts ten-thousandths: 12345 with scale -2 is 123.45, and 123.45 times
    // 10000 is 1234500.
    EXPECT_EQ(amount.AsCurrencyRaw(), 1234500);
    // Six decimals are more than currency's four can hold, so 0.123456 becomes a double instead of
    // losing digits.
    EXPECT_EQ(V::FromValue(TValue::Decimal(123456, -6)).VarType(), TVarType::varDouble);
    EXPECT_EQ(V::FromValue(TValue::Text("ação")).AsText(), "ação");
    EXPECT_EQ(V::FromValue(TValue::Date(45000)).VarType(), TVarType::varDate);

    // Both unassigned and Null are NULL for the database; currency keeps its 4 decimals.
    EXPECT_TRUE(V().ToValue().IsNull());
    EXPECT_TRUE(V::Null().ToValue().IsNull());
    // The way back does not restore a scale of -2: 123.45 leaves as 1234500 with scale -4, the
    // same amount with two more digits.
    const TValue back = V::Currency(123.45).ToValue();
    EXPECT_EQ(back.Kind(), TValue::TKind::Decimal);
    EXPECT_EQ(back.RawInt(), 1234500);
    EXPECT_EQ(back.Scale(), -4);
    EXPECT_EQ(V("x").ToValue().RawText(), "x");
    EXPECT_EQ(V(true).ToValue().Kind(), TValue::TKind::Bool);
}
