// The utility library's reflection operations (TPropertyExec, reset of fields, methods by name) and value
// validation.
#include "RadOzar/RadOzarLibrary.h"
#include "tests/radozar/RttiModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rtti_test;
using platform::db::TValue;

namespace {

class TFont : public TModelBase {
    NB_MODEL(TFont, NoTable())
    NB_FIELD(int32_t, Size, NoFlags)
};

class TControl : public TModelBase {
    NB_MODEL(TControl, NoTable())
    NB_FIELD(std::string, Nome, NoFlags)
    NB_FIELD(std::string, LabelCaption, NoFlags)
    NB_FIELD(int32_t, Fixo, PropNotWritable)
    NB_MEMBER(std::unique_ptr<TFont>, Font)
    NB_MEMBER(std::unique_ptr<TControl>, Dono)

public:
    TControl() { FFont = std::make_unique<TFont>(); }
};

}  // namespace

TEST(PropertyExec, AppliesADottedPath) {
    struct TCase {
        const char* path;
        TMetaValue value;
        int32_t fontSize;  // afterwards
        const char* nome;
        bool newFont;  // the control's own Font replaced
    };
    const std::vector<TCase> cases = {
        {"Font.Size", TValue::Int(12), 12, "", false},
        {"font.size", TValue::Int(13), 13, "", false},
        {"Font", TMetaValue::Own(std::make_unique<TFont>()), 0, "", true},
        {"Nome.X", TValue::Text("ana"), 0, "ana", false},  // the walk stops at a property that holds no object
        {"Font.Nada", TValue::Int(1), 0, "", false},
        {"Dono.Nome", TValue::Text("x"), 0, "", false},   // Dono holds no object
        {"Nada", TValue::Int(1), 0, "", false},
        {"Fixo", TValue::Int(1), 0, "", false},           // not writable: left alone
    };
    for (auto& c : cases) {
        TControl control;
        TFont* font = control.FFont.get();
        TPropertyExec::Apply(&control, c.path, c.value);
        EXPECT_EQ(control.FFont.get() != font, c.newFont) << c.path;
        EXPECT_EQ(control.FFont->FSize, c.fontSize) << c.path;
        EXPECT_EQ(control.FNome, c.nome) << c.path;
        EXPECT_EQ(control.FFixo, 0) << c.path;
    }
}

TEST(PropertyExec, AppliesToTheAcceptedObjectsAndStopsAtAnError) {
    TControl a, b, c;
    a.FNome = "a";
    b.FNome = "b";
    TPropertyExec::Apply({&a, &b, &c}, "Font.Size", TValue::Int(9),
                         [](TMetaObject* o) { return static_cast<TControl*>(o)->FNome != "b"; });
    EXPECT_EQ(a.FFont->FSize, 9);
    EXPECT_EQ(b.FFont->FSize, 0);
    EXPECT_EQ(c.FFont->FSize, 9);
    TPropertyExec::Apply({&a, &b}, "Font.Size", TValue::Int(1), [](TMetaObject*) { return false; });
    EXPECT_EQ(a.FFont->FSize, 9);

    // A font that stays with its owner cannot be stored: the first object fails and the rest are not reached.
    TFont other;
    try {
        TPropertyExec::Apply({&a, &b}, "Font", TMetaValue::Ref(&other));
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Erro ao setar a property \"Font\" para o componente TControl()");
    }
}

TEST(LibraryReflection, PropertiesAndMethodsByName) {
    TControl control;
    control.FLabelCaption = "Nome:";
    EXPECT_EQ(TRadOzarLibrary::GetProperty(&control, "  nome ").Value().RawText(), "");
    EXPECT_TRUE(TRadOzarLibrary::GetProperty(&control, "Nada").IsEmpty());
    EXPECT_EQ(TRadOzarLibrary::GetLabelCaption(&control), "Nome:");
    TRtItem item;
    EXPECT_EQ(TRadOzarLibrary::GetLabelCaption(&item), "");
    EXPECT_FALSE(TRadOzarLibrary::IsComponentDataAware(&control));

    TRtWorker w;
    EXPECT_TRUE(TRadOzarLibrary::ExistMethod(&w, "onclick"));
    EXPECT_FALSE(TRadOzarLibrary::ExistMethod(&w, "Nada"));
    TRadOzarLibrary::CallMethod(&w, "OnClick");
    EXPECT_EQ(w.FNOME, "clicked");
    TRadOzarLibrary::CallMethod(&w, "Nada");
}

TEST(LibraryReflection, SetValuesDefaultToFieldsResetsEveryKind) {
    auto c = std::make_unique<TRtConfig>();
    c->FID = 5;
    c->FSIGLA = "x";
    c->FVALIDADE = 45000;
    c->FATIVO = true;
    c->FModelState = TModelState::msDeleted;
    c->FOnAfterFill = [](void*) {};
    c->FPRINCIPAL = std::make_unique<TRtItem>();
    TRadOzarLibrary::SetValuesDefaultToFields(*c);
    EXPECT_EQ(c->FID, 0);
    EXPECT_EQ(c->FSIGLA, "");
    EXPECT_EQ(c->FVALIDADE, 0);
    EXPECT_FALSE(c->FATIVO);
    EXPECT_EQ(c->FModelState, TModelState::msUnknown);
    EXPECT_FALSE(c->FOnAfterFill);
    EXPECT_EQ(c->FITEMS, nullptr);
    EXPECT_EQ(c->FPRINCIPAL, nullptr);

    TRtConfigCopy copy;
    copy.FRefCount = 3;
    copy.FNIVEL = 8;
    TRadOzarLibrary::SetValuesDefaultToFields(copy);
    EXPECT_EQ(copy.FRefCount, 3);
    EXPECT_EQ(copy.FNIVEL, 0);
}

TEST(ValidProperty, RulesOfTheLowestMember) {
    using V = TValidType;
    auto T = [](const char* s) { return TValue::Text(s); };
    const TDateTime day = TBrFormat::EncodeDateTime(2024, 5, 10);
    struct TCase {
        TVariant value;
        TValidTypes types;
        TArrayVariant values;
        bool valid;
    };
    const std::vector<TCase> cases = {
        {T("a@b.co"), {}, {}, false},
        {T("a@b.co"), {V::vtNone, V::vtEmail}, {}, false},
        {T("a@b.co"), {V::vtEmail, V::vtName}, {}, true},  // only the e-mail rule
        {T("  a@b.co "), {V::vtEmail}, {}, true},
        {T("a@b"), {V::vtEmail}, {}, false},
        {T("a@b.c"), {V::vtEmail}, {}, false},
        {T("Ana <ana.paula@x.com.br>"), {V::vtEmail}, {}, true},
        {T("\"a b\"@[10.0.0.1]"), {V::vtEmail}, {}, true},
        {T("a..b@x.com"), {V::vtEmail}, {}, false},
        {T("a@-x.com"), {V::vtEmail}, {}, false},
        {T("ignored"), {V::vtEmail}, {T("a@b.co")}, true},  // V1 is validated
        {T("Ana Paula"), {V::vtName}, {}, true},
        {T("Zé Sá"), {V::vtName}, {}, true},
        {T("João"), {V::vtName}, {}, false},
        {T("A B C"), {V::vtName}, {}, true},
        {T("A B"), {V::vtName}, {}, false},
        {T("1 2 3 4 5"), {V::vtName}, {}, false},
        {T("5"), {V::vtRangeValue}, {TValue::Int(1), TValue::Int(10)}, true},
        {T("10"), {V::vtRangeValue}, {TValue::Int(1), TValue::Int(10)}, true},
        {T("10,5"), {V::vtRangeValue}, {TValue::Int(1), TValue::Int(10)}, false},
        {T("abc"), {V::vtRangeValue}, {TValue::Int(1), TValue::Int(10)}, false},
        {T("1.234,5"), {V::vtValue}, {T("1234.5")}, true},
        {T("7"), {V::vtValue}, {T("6"), T("7")}, true},
        {T("abc"), {V::vtLength}, {TValue::Int(3)}, true},
        {T(" abc "), {V::vtLength}, {TValue::Int(3)}, true},
        {T("ab"), {V::vtLength}, {TValue::Int(3)}, false},
        {T("ação"), {V::vtRangeLength}, {TValue::Int(1), TValue::Int(4)}, true},
        {T("abcde"), {V::vtRangeLength}, {TValue::Int(1), TValue::Int(4)}, false},
        {TValue::DateTime(day), {V::vtDate}, {TValue::DateTime(day)}, true},
        {T("10/05/2024"), {V::vtDate}, {TValue::DateTime(day - 1), TValue::DateTime(day)}, true},
        {TValue::DateTime(day + 1), {V::vtDate}, {TValue::DateTime(day)}, false},
        {TValue::DateTime(day), {V::vtRangeDate}, {TValue::DateTime(day - 1), TValue::DateTime(day + 1)}, true},
        {TValue::DateTime(day + 2), {V::vtRangeDate}, {TValue::DateTime(day - 1), TValue::DateTime(day + 1)}, false},
        {T("x"), {V::vtAll}, {}, false},
        {T("x"), {V::vtTrue}, {}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto& c = cases[i];
        EXPECT_EQ(TRadOzarLibrary::ValidProperty(c.value, c.types, c.values), c.valid)
            << "#" << i << " " << c.value.AsText();
    }
    EXPECT_THROW(TRadOzarLibrary::ValidProperty(T("amanhã"), {V::vtDate}, {}), std::runtime_error);
}

TEST(ValidProperty, UnixDateWithinYearsOfTheReference) {
    using V = TValidType;
    const TDateTime reference = TBrFormat::EncodeDateTime(2020, 2, 29);
    auto unix = [](TDateTime d) { return TValue::Int(TRadOzarLibrary::DateTimeToUnixMilliseconds(d, 4)); };
    struct TCase {
        TDateTime date;
        int years;
        bool valid;
    };
    const TCase cases[] = {
        {TBrFormat::EncodeDateTime(2021, 6, 1), 2, true},
        {TBrFormat::EncodeDateTime(2022, 2, 28), 2, true},   // 29 February moved to a common year
        {TBrFormat::EncodeDateTime(2022, 3, 1), 2, false},
        {TBrFormat::EncodeDateTime(2019, 6, 1), -1, true},  // backwards
        {TBrFormat::EncodeDateTime(2019, 6, 1), 1, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(TRadOzarLibrary::ValidProperty(unix(c.date), {V::vtUnixDateIncYears},
                                                 {TValue::Int(c.years), TValue::DateTime(reference)}),
                  c.valid)
            << TBrFormat::DateToStr(c.date) << " " << c.years;
}

// Input built to make a backtracking matcher explode is answered (false) within the limits.
TEST(ValidProperty, EmailMatchingIsBounded) {
    using V = TValidType;
    std::string hostile;
    for (int i = 0; i < 60; ++i) hostile += "a ";
    hostile += "a@b.c!";
    EXPECT_FALSE(TRadOzarLibrary::ValidProperty(TValue::Text(hostile), {V::vtEmail}, {}));
    std::string labels;
    for (int i = 0; i < 120; ++i) labels += "a-";
    EXPECT_FALSE(TRadOzarLibrary::ValidProperty(TValue::Text("x@" + labels + ".c"), {V::vtEmail}, {}));
    EXPECT_FALSE(TRadOzarLibrary::ValidProperty(TValue::Text(std::string(600, 'a') + "@b.com"), {V::vtEmail}, {}));
}

TEST(LibraryReflection, AlphaTextAndRemoveDoubleSpace) {
    struct TCase {
        const char* text;
        const char* alpha;
        const char* single;
    };
    const TCase cases[] = {
        {"Conceição nº 12-B", "Conceicao no B", "Conceicao no B"},
        {"São  Paulo", "Sao  Paulo", "Sao Paulo"},
        {"ÀÉÎÕÜ ÇÑ Ÿž ª", "AEIOU CN Yz a", "AEIOU CN Yz a"},
        {"a   b    c", "a   b    c", "a b c"},
        {"日本 x", " x", " x"},
    };
    for (auto& c : cases) {
        const std::string alpha = TRadOzarLibrary::AlphaText(c.text);
        EXPECT_EQ(alpha, c.alpha) << c.text;
        EXPECT_EQ(TRadOzarLibrary::RemoveDoubleSpace(alpha), c.single) << c.text;
    }
}
