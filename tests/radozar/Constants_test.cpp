// The framework's constants: the product table both ways, the date operations, the records' Clear, the
// enumerations' ordinals that tables store, and the sets.
#include "RadOzar/ConstantsClass.h"
#include "platform/text/BrFormat.h"

#include <gtest/gtest.h>

// Get picks its lookup by argument type: an integer reads the id, a std::string the upper-case
// name, and an enumerator gives the display name. With GetID, each row is therefore checked in
// four directions.
TEST(SistemaFn, TheProductTableBothWays) {
    struct Case {
        TTypeSistema type;
        int32_t id;
        std::string upper, name;
    } cases[] = {
        {TTypeSistema::ttsTarvesk, 1, "TARVESK", "Tarvesk"}, {TTypeSistema::ttsPyx, 3, "PYX", "Pyx"},
        {TTypeSistema::ttsMobrix, 4, "MOBRIX", "Mobrix"},     {TTypeSistema::ttsDulmaro, 53, "DULMARO", "Dulmaro"},
        {TTypeSistema::ttsBrakmund, 8, "BRAKMUND", "Brakmund"}, {TTypeSistema::ttsHestrun, 19, "HESTRUN", "Hestrun"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TSistemaFn::Get(c.id), c.type) << c.name;
        EXPECT_EQ(TSistemaFn::Get(c.upper), c.type) << c.name;
        EXPECT_EQ(TSistemaFn::Get(c.type), c.name);
        EXPECT_EQ(TSistemaFn::GetID(c.type), c.id) << c.name;
    }
    // Ids 1 and 2 both lead to ttsTarvesk, but GetID can give only one of them. Code that stores
    // an id after passing it through the type writes 1 where it read 2.
    EXPECT_EQ(TSistemaFn::Get(2), TTypeSistema::ttsTarvesk);
    EXPECT_EQ(TSistemaFn::GetID(TSistemaFn::Get(2)), 1);  // id 2 does not come back
    // Ids outside the table, and gaps inside it such as 5, give ttsNenhum instead of an exception.
    for (int32_t id : {0, -1, 5, 54}) EXPECT_EQ(TSistemaFn::Get(id), TTypeSistema::ttsNenhum) << id;
    // The match is case-sensitive. "Pyx", the very text Get returns for ttsPyx, is not found, so a
    // display name cannot be used to get the type back.
    for (const char* name : {"Pyx", "pyx", "", "NENHUM"}) EXPECT_EQ(TSistemaFn::Get(std::string(name)), TTypeSistema::ttsNenhum) << name;
    EXPECT_EQ(TSistemaFn::Get(TTypeSistema::ttsNenhum), "");
    EXPECT_EQ(TSistemaFn::GetID(TTypeSistema::ttsNenhum), -1);
}

TEST(DateFn, EmptyDatesAndTheirText) {
    EXPECT_TRUE(TDateFn::IsEmpty(0));
    // The whole part of the number is the day and the fraction is the time, so 0.75 is 18:00 on
    // day 0. Only the day decides emptiness.
    EXPECT_TRUE(TDateFn::IsEmpty(0.75));  // day 0 with a time
    EXPECT_FALSE(TDateFn::IsEmpty(1));
    EXPECT_EQ(TDateFn::ToString(0), "");
    EXPECT_EQ(TDateFn::ToString(TBrFormat::EncodeDateTime(2024, 1, 1)), "01/01/2024");
    EXPECT_EQ(TDateFn::ToString(TBrFormat::EncodeDateTime(2024, 1, 1, 13, 5)), "01/01/2024");
}

TEST(Records, ClearGivesTheirEmptyValues) {
    // Members get values other than their empty ones first, so one that Clear skipped would show.
    // Note that the empty ID is "-1", not "".
    TRecSearchSelectParams p;
    p.Action = TTypeSearchSelectAction::tssaSearch;
    p.Input.ID = "7";
    p.Input.Title = "t";
    p.Input.Fields = TVariant::Int(3);
    p.Input.FirstEnter = true;
    p.Input.FormWidth = 300;
    p.Output.Result.ValueInteger = 4;
    p.Output.SearchSelectResult = "x";
    p.Clear();
    EXPECT_EQ(p.Action, TTypeSearchSelectAction::tssaNone);
    EXPECT_EQ(p.Input.ID, "-1");
    EXPECT_EQ(p.Input.Title, "");
    EXPECT_TRUE(p.Input.Fields.IsEmpty());  // unassigned, as a fresh record's variant
    EXPECT_FALSE(p.Input.FirstEnter);
    EXPECT_EQ(p.Input.FormWidth, 0);
    EXPECT_EQ(p.Output.Result.ValueInteger, 0);
    EXPECT_EQ(p.Output.SearchSelectResult, "");

    TVersion v{1, 2, 3, 4, 5};
    v.Clear();
    EXPECT_EQ(v.Major + v.Menor + v.Patch + v.PreRelease + v.Build, 0);
    TRecDateSplit d{1, 2, 3, 4};
    d.Clear();
    EXPECT_EQ(d.Years + d.Months + d.Days + d.DaysTotal, 0);
}

// Ordinals that stored data and other units rely on.
TEST(Enumerations, OrdinalsAndSets) {
    // An enumerator inserted or moved ahead of one of these shifts its number and fails here.
    EXPECT_EQ(static_cast<int>(TTypeSTRField::tsfBlobSQL), 21);
    EXPECT_EQ(static_cast<int>(TViewState::vsSaving), 20);
    EXPECT_EQ(static_cast<int>(TObjectAction::oaExecute), 37);
    EXPECT_EQ(static_cast<int>(TFieldCustomFilter::fcfFaltasJustificativas), 45);
    EXPECT_EQ(static_cast<int>(TFieldCustomFilter::fcfSexo), 39);
    EXPECT_EQ(static_cast<int>(TValidType::tevEqualText), 93);
    EXPECT_EQ(static_cast<int>(TValidType::tevCustom1), 15);
    EXPECT_EQ(static_cast<int>(TAcessoNivel::tanFinanceiro), 10);

    TAcessoNiveis levels{TAcessoNivel::tanAdministrador};
    EXPECT_TRUE(levels.Contains(TAcessoNivel::tanAdministrador));
    // Intersects needs just one shared member: adding tanTecnico alone turns the same question
    // from false to true.
    EXPECT_FALSE(levels.Intersects({TAcessoNivel::tanSuporte, TAcessoNivel::tanTecnico}));
    levels.Include(TAcessoNivel::tanTecnico);
    EXPECT_TRUE(levels.Intersects({TAcessoNivel::tanSuporte, TAcessoNivel::tanTecnico}));
    levels.Exclude(TAcessoNivel::tanTecnico);
    levels.Exclude(TAcessoNivel::tanAdministrador);
    EXPECT_TRUE(levels.Empty());
    TValidTypes rules{TValidType::vtEmail, TValidType::tevEqualText};
    EXPECT_TRUE(rules.Contains(TValidType::tevEqualText));
}
