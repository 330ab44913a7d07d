// The RTTI utilities over the metadata tables of small reflected classes (RttiModels.h).
#include "RadOzar/RttiClass.h"
#include "RadOzar/PropertyClass.h"
#include "tests/radozar/RttiModels.h"
#include "platform/text/BrFormat.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

using namespace rtti_test;
using platform::db::TValue;

namespace {

// Turns a raised error into text that can be compared. The closing "(no error)" makes a call that
// wrongly succeeds show up as a mismatch; an exception not derived from std::exception passes
// through and fails the test by itself.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

platform::db::TFieldDef Def(const std::string& name, platform::db::TFieldType type) {
    platform::db::TFieldDef d;
    d.Name = name;
    d.DataType = type;
    return d;
}

// Throws for an unknown name, so a mistyped field ends the test with a message instead of
// dereferencing null. The reference points into the metadata table and is valid as long as that
// table.
const TFieldMeta& FieldOf(const TModelMeta& meta, const std::string& name) {
    const TFieldMeta* f = TRTTIUtils::FindField(meta, name);
    if (!f) throw std::logic_error("no field " + name);
    return *f;
}

// The shared source of the copy and JSON tests, which repeat these values in their expectations.
// FITEMS can be filled at once because the constructor makes the list, while FPRINCIPAL is null
// until set here. FID_ENTIDADE and the event are left unset.
std::unique_ptr<TRtConfig> FilledConfig() {
    auto c = std::make_unique<TRtConfig>();
    c->FID = 7;
    c->FSIGLA = "CFG";
    c->FNIVEL = -1;
    c->FVALOR = 12.5;
    c->FVALIDADE = TBrFormat::EncodeDateTime(2024, 1, 1);
    c->FATIVO = true;
    c->FModelState = TModelState::msChange;
    c->FITEMS->Add(std::make_unique<TRtItem>(1, "um"));
    c->FITEMS->Add(std::make_unique<TRtItem>(2, "dois"));
    c->FPRINCIPAL = std::make_unique<TRtItem>(9, "principal");
    return c;
}

}  // namespace

TEST(RttiMetadata, ClassAndFieldAttributesAreDeclaredOnceInTheModelsTable) {
    const TModelMeta& meta = TRtConfig::Meta();
    ASSERT_EQ(meta.ClassAttributes.size(), 3u);
    // The cast to a reference throws std::bad_cast when the attribute is of another class, so each
    // check covers the class, the position and the name. Both TAttPK entries stay separate, in the
    // order declared.
    EXPECT_EQ(dynamic_cast<const TAttTable&>(*meta.ClassAttributes[0]).TableName(), "RT_CONFIG");
    EXPECT_EQ(dynamic_cast<const TAttPK&>(*meta.ClassAttributes[1]).PKName(), "ID");
    EXPECT_EQ(dynamic_cast<const TAttPK&>(*meta.ClassAttributes[2]).PKName(), "SIGLA");
    EXPECT_EQ(meta.QualifiedName(), "Tests.RttiModels.TRtConfig");

    // The members of other types are reflected fields, not columns of the REST code.
    std::vector<std::string> all, scalar;
    // AllFields holds eleven names in declaration order. Fields holds the first seven and leaves
    // out the four declared with NB_MEMBER, so a position in one list is no safe index into the
    // other for a model that mixes the two kinds.
    for (auto& f : meta.AllFields) all.push_back(f.Name);
    for (auto& f : meta.Fields) scalar.push_back(f.Name);
    EXPECT_EQ(all, (std::vector<std::string>{"FID", "FSIGLA", "FNIVEL", "FVALOR", "FVALIDADE", "FATIVO", "FID_ENTIDADE",
                                             "FModelState", "FOnAfterFill", "FITEMS", "FPRINCIPAL"}));
    EXPECT_EQ(scalar, (std::vector<std::string>{"FID", "FSIGLA", "FNIVEL", "FVALOR", "FVALIDADE", "FATIVO", "FID_ENTIDADE"}));

    const TAttFK* fk = TRTTIUtils::GetAttribute<TAttFK>(FieldOf(meta, "FID_ENTIDADE"));
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->FKName(), "FK_CONFIG_ENTIDADE");
    EXPECT_EQ(fk->PKColumn(), "ID");
    EXPECT_EQ(fk->RuleDelete(), TRules::trCascade);
    EXPECT_TRUE(TRTTIUtils::HasAttribute<TAttFieldRelation>(FieldOf(meta, "FITEMS")));
    EXPECT_TRUE(TRTTIUtils::HasAttribute<TAttNotFillAuto>(FieldOf(meta, "FModelState")));
    EXPECT_TRUE(TRTTIUtils::HasAttribute<TAttReadOnly>(FieldOf(meta, "FVALOR")));
    EXPECT_FALSE(TRTTIUtils::HasAttribute<TAttReadOnly>(FieldOf(meta, "FID")));
    EXPECT_EQ(FieldOf(meta, "FModelState").TypeName(), "TModelState");
    // FVALOR and FVALIDADE are both double in C++. The type name comes from the declared kind,
    // which is why they answer Currency and TDate.
    EXPECT_EQ(FieldOf(meta, "FVALOR").TypeName(), "Currency");
    EXPECT_EQ(FieldOf(meta, "FVALIDADE").TypeName(), "TDate");

    // Through the property, with the attribute handed out.
    TRtConfig c;
    TRttiProperty p;
    ASSERT_TRUE(TRTTIUtils::ExistsProperty(c, "id_entidade", p));
    const TAttFK* found = nullptr;
    EXPECT_TRUE(TRTTIUtils::HasAttribute<TAttFK>(p, found));
    // Compares addresses: the property hands out the very attribute object found through the
    // field, not a copy.
    EXPECT_EQ(found, fk);
    std::string format;
    EXPECT_TRUE(TRTTIUtils::HasStringValueAttribute<StringValueAttribute>(TRTTIUtils::FindProperty(meta, "SIGLA"), format));
    EXPECT_EQ(format, ">>");
    // ID has no such attribute, so the call answers false and also clears the output string, which
    // still held ">>" from the call before.
    EXPECT_FALSE(TRTTIUtils::HasStringValueAttribute<StringValueAttribute>(TRTTIUtils::FindProperty(meta, "ID"), format));
    EXPECT_EQ(format, "");
}

// Classes are compared exactly, except that asking for TAttNullIDZeroNegative any rule answers.
TEST(RttiMetadata, GetNullValueComparesTheRuleClasses) {
    struct TCase {
        const char* field;
        // Holding a reference is fine here, as type_info objects live until the program ends.
        const std::type_info& asked;
        bool expected;
    };
    // FID carries TAttNullID, so that class and the broad TAttNullIDZeroNegative both match, but
    // TAttNullZero does not. FNIVEL carries the broad class itself and still does not answer to
    // TAttNullID. FATIVO has no rule, so even the broad question gives false.
    const TCase cases[] = {
        {"FID", typeid(TAttNullID), true},
        {"FID", typeid(TAttNullIDZeroNegative), true},
        {"FID", typeid(TAttNullZero), false},
        {"FNIVEL", typeid(TAttNullIDZeroNegative), true},
        {"FNIVEL", typeid(TAttNullID), false},
        {"FVALOR", typeid(TAttNullZero), true},
        {"FVALOR", typeid(TAttNullIDZeroNegative), true},
        {"FVALOR", typeid(TAttReadOnly), false},  // not a null rule
        {"FATIVO", typeid(TAttNullIDZeroNegative), false},
    };
    for (auto& c : cases)
        EXPECT_EQ(TRTTIUtils::GetNullValue(FieldOf(TRtConfig::Meta(), c.field), c.asked), c.expected)
            << c.field << " " << c.asked.name();
    EXPECT_TRUE(TRTTIUtils::GetNullValue<TAttNullID>(FieldOf(TRtConfig::Meta(), "FID")));
}

TEST(RttiMembers, FieldsAndPropertiesByNameAndTheirErrors) {
    TRtWorker w;
    // The name is given in lower case and without the leading F of the member, and still finds
    // FTOTAL.
    TRTTIUtils::SetField(w, "total", TValue::Int(5));
    EXPECT_EQ(w.FTOTAL, 5);
    EXPECT_EQ(TRTTIUtils::GetField(w, "TOTAL").Value().RawInt(), 5);
    TRTTIUtils::SetProperty(w, "Nome", TValue::Text("Ana"));
    EXPECT_EQ(TRTTIUtils::GetProperty(w, "NOME").Value().RawText(), "Ana");
    // A field is written and read without the property's checks.
    TRTTIUtils::SetField(w, "SOLEITURA", TValue::Int(3));
    EXPECT_EQ(w.FSOLEITURA, 3);
    TRTTIUtils::SetField(w, "SENHA", TValue::Text("s"));
    EXPECT_EQ(TRTTIUtils::GetField(w, "SENHA").Value().RawText(), "s");

    struct TCase {
        std::function<void()> call;
        const char* message;
    };
    // The messages repeat the name as the caller typed it, such as "senha" for SENHA. SetField
    // says "field or property" where GetField says "property"; the comparison is exact, so this
    // difference is part of what is tested.
    const std::vector<TCase> cases = {
        {[&] { TRTTIUtils::GetProperty(w, "Nada"); }, "Cannot get RTTI for property [TRtWorker.Nada]"},
        {[&] { TRTTIUtils::GetField(w, "Nada"); }, "Cannot get RTTI for property [TRtWorker.Nada]"},
        {[&] { TRTTIUtils::SetField(w, "Nada", TValue::Int(1)); }, "Cannot get RTTI for field or property [TRtWorker.Nada]"},
        {[&] { TRTTIUtils::SetProperty(w, "Nada", TValue::Int(1)); }, "Cannot get RTTI for property [TRtWorker.Nada]"},
        {[&] { TRTTIUtils::GetProperty(w, "senha"); }, "Property is not readable [TRtWorker.senha]"},
        {[&] { TRTTIUtils::SetProperty(w, "soleitura", TValue::Int(1)); }, "Property is not writeable [TRtWorker.soleitura]"},
        // A public field has no property.
        {[&] { TRTTIUtils::GetProperty(w, "SEQ"); }, "Cannot get RTTI for property [TRtWorker.SEQ]"},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);

    // Lookups that answer nothing raise nothing.
    TRttiProperty p;
    EXPECT_FALSE(TRTTIUtils::ExistsProperty(w, "Nada", p));
    // A failed lookup leaves the handle empty, so it can be tested like a pointer.
    EXPECT_FALSE(p);
    EXPECT_EQ(TRTTIUtils::GetPropertyAsString(w, "Nada"), "");
    // SENHA exists but cannot be read. GetProperty raises for it, as the table above shows, while
    // the text form answers an empty string, the same as for an unknown name.
    EXPECT_EQ(TRTTIUtils::GetPropertyAsString(w, "SENHA"), "");
    EXPECT_EQ(TRTTIUtils::GetPropertyType(w, "Nada"), "");
    EXPECT_EQ(TRTTIUtils::GetMethod(w, "Nada"), nullptr);
    EXPECT_EQ(TRTTIUtils::FindType("Tests.RttiModels.TNada"), nullptr);
}

TEST(RttiMembers, MethodCallComparesNamesExactlyAndPicksByParameterCount) {
    TRtWorker w;
    // The order of these calls matters, since each one writes FTOTAL. Two arguments pick Calc2, 4
    // + 3 = 7; one argument picks Calc1, 4 * 10 = 40. Describe then joins the empty name and the
    // total to ":40".
    EXPECT_EQ(TRTTIUtils::MethodCall(w, "Calc", {TValue::Int(4), TValue::Int(3)}).Value().RawInt(), 7);
    EXPECT_EQ(TRTTIUtils::MethodCall(w, "Calc", {TValue::Int(4)}).Value().RawInt(), 40);
    EXPECT_EQ(TRTTIUtils::MethodCall(w, "Describe", {}).Value().RawText(), ":40");

    EXPECT_EQ(ErrorOf([&] { TRTTIUtils::MethodCall(w, "calc", {TValue::Int(1)}); }),
              "Cannot find compatible method \"calc\" in the object");
    EXPECT_EQ(ErrorOf([&] { TRTTIUtils::MethodCall(w, "Calc", {TValue::Int(1), TValue::Int(1), TValue::Int(1)}); }),
              "Cannot find compatible method \"Calc\" in the object");
    // The last argument turns the error into an empty value; without it the same call raises.
    EXPECT_TRUE(TRTTIUtils::MethodCall(w, "calc", {TValue::Int(1)}, false).IsEmpty());
    EXPECT_EQ(w.FTOTAL, 40);  // nothing was called
    // Unlike MethodCall, GetMethod ignores case. With two methods called Calc it gives the one
    // declared first, which takes one parameter.
    const TMethodMeta* m = TRTTIUtils::GetMethod(w, "calc");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ParamCount, 1u);
}

TEST(RttiValues, FieldTypeWordsAndValuesAsText) {
    TRtConfig c;
    TRtWorker w;
    struct TCase {
        const TMetaObject& object;
        const char* property;
        const char* word;
    };
    // The word follows the declared kind: three double members give "date", "datetime" and
    // "decimal". The enumerations ModelState and Cor are reported as "boolean", and the list and
    // the event give an empty word.
    const TCase words[] = {
        {c, "SIGLA", "string"},     {c, "ID", "integer"},       {c, "VALIDADE", "date"}, {w, "MOMENTO", "datetime"},
        {c, "VALOR", "decimal"},    {w, "HORA", "time"},        {w, "TOTAL", "integer"}, {c, "ATIVO", "boolean"},
        {c, "ModelState", "boolean"}, {w, "Cor", "boolean"},    {c, "ITEMS", ""},        {c, "OnAfterFill", ""},
    };
    for (auto& t : words) EXPECT_EQ(TRTTIUtils::GetPropertyType(t.object, t.property), t.word) << t.property;

    const TDateTime moment = TBrFormat::EncodeDateTime(2024, 3, 5, 14, 30, 0);
    TRtItem item;
    struct TText {
        TMetaValue value;
        const char* word;
        const char* format;
        const char* text;
    };
    // The word, not the value's own type, decides how the text is made. True gives "True" as
    // boolean but "(enumeration)" as integer, and an enumeration value of 2 counts as True because
    // it is not zero. In number formats the point and comma are placeholders: 1234.5 with
    // "#,##0.00" comes out as "1.234,50". With "time" only the fraction of the day is left, which
    // falls on day zero, 30 December 1899, hence the year.
    const std::vector<TText> texts = {
        {TMetaValue(), "", "", ""},
        {TValue::Int(-12), "integer", "", "-12"},
        {TValue::Text("abc"), "string", "", "abc"},
        {TValue::Bool(true), "boolean", "", "True"},
        {TValue::Bool(false), "boolean", "", "False"},
        {TValue::Bool(true), "integer", "", "(enumeration)"},
        {TMetaValue::Enum(2), "boolean", "", "True"},
        {TMetaValue::Enum(0), "boolean", "", "False"},
        {TMetaValue::Enum(2), "string", "", "(enumeration)"},
        {TValue::Float(moment), "datetime", "", "05/03/2024 14:30:00"},
        {TValue::Float(moment), "datetime", "yyyy-mm-dd hh:nn", "2024-03-05 14:30"},
        {TValue::Float(moment), "date", "", "05/03/2024"},
        // A custom format sees only the whole days, or only the fraction of the day.
        {TValue::Float(moment), "date", "yyyy hh:nn", "2024 00:00"},
        {TValue::Float(moment), "time", "hh:nn", "14:30"},
        {TValue::Float(moment), "time", "yyyy", "1899"},
        {TValue::Float(1234.5), "float", "", "1234,5"},
        {TValue::Float(1234.5), "decimal", "#,##0.00", "1.234,50"},
        {TValue::Float(0.5), "float", "000.0", "000,5"},
        {TMetaValue::Ref(&item), "", "", "Tests.RttiModels.TRtItem"},
        {TMetaValue::Ref(nullptr), "", "", ""},
    };
    for (auto& t : texts)
        EXPECT_EQ(TRTTIUtils::TValueAsString(t.value, t.word, t.format), t.text) << t.word << " " << t.format;

    // With the property's own format.
    c.FVALIDADE = moment;
    c.FSIGLA = "X";
    // VALIDADE declares the format "yyyy", so only the year is left of the full moment. The ">>"
    // declared on SIGLA leaves its text unchanged.
    EXPECT_EQ(TRTTIUtils::GetPropertyAsString(c, "VALIDADE"), "2024");
    EXPECT_EQ(TRTTIUtils::GetPropertyAsString(c, "SIGLA"), "X");

    // Values of different types can be equal, as the number 5 and the text "5" are, but two texts
    // must match in case.
    EXPECT_TRUE(TRTTIUtils::EqualValues(TValue::Int(5), TValue::Text("5")));
    EXPECT_FALSE(TRTTIUtils::EqualValues(TValue::Text("abc"), TValue::Text("ABC")));
}

TEST(RttiInstances, CreationByQualifiedNameAndByConstructor) {
    auto o = TRTTIUtils::CreateObject("Tests.RttiModels.TRtConfig");
    ASSERT_NE(dynamic_cast<TRtConfig*>(o.get()), nullptr);
    EXPECT_NE(dynamic_cast<TRtConfig&>(*o).FITEMS, nullptr);  // its constructor ran
    // The unit is part of the name, so the bare class name is not found even though the class is
    // registered.
    EXPECT_EQ(ErrorOf([] { TRTTIUtils::CreateObject("TRtConfig"); }),
              "Cannot find RTTI for TRtConfig. Hint: Is the specified classtype linked in the module?");
    // The addresses are compared: the registry answers with the class's own table.
    EXPECT_EQ(TRTTIUtils::StringToClass("Tests.RttiModels.TRtItem"), &TRtItem::Meta());

    // The values go to the constructor in order, 3 to ATotal and "x" to ANome, which Describe
    // shows as "x:3".
    auto built = TRTTIUtils::BuildClass("Tests.RttiModels.TRtWorker", {TValue::Int(3), TValue::Text("x")});
    auto& w = dynamic_cast<TRtWorker&>(*built);
    EXPECT_EQ(w.Describe(), "x:3");
    // The one declared constructor takes two values, so a single value matches none. Only the
    // class name is looked for in the message, leaving its wording free.
    EXPECT_NE(ErrorOf([] { TRTTIUtils::BuildClass("Tests.RttiModels.TRtWorker", {TValue::Int(3)}); }).find("TRtWorker"),
              std::string::npos);

    // A table put together by hand with just a name: the test gives it no NewObject, so there is
    // nothing to create the object with.
    TModelMeta abstract = TModelMeta::NoTable();
    abstract.ClassName = "TAbstractThing";
    EXPECT_EQ(ErrorOf([&] { TRTTIUtils::CreateObject(abstract); }), "Cannot find a propert constructor for TAbstractThing");
}

TEST(RttiCopy, CloneCopiesValuesAndClonesObjectsAndLists) {
    auto source = FilledConfig();
    bool fired = false;
    // The handler captures a local variable by reference. Calling the clone's handler sets that
    // variable, which proves that the event itself was copied and not merely left non-empty.
    source->FOnAfterFill = [&](void*) { fired = true; };
    auto clone = TRTTIUtils::Clone(*source);

    EXPECT_EQ(clone->FID, 7);
    EXPECT_EQ(clone->FSIGLA, "CFG");
    EXPECT_EQ(clone->FNIVEL, -1);
    EXPECT_EQ(clone->FVALOR, 12.5);
    EXPECT_EQ(clone->FVALIDADE, source->FVALIDADE);
    EXPECT_TRUE(clone->FATIVO);
    EXPECT_EQ(clone->FModelState, TModelState::msChange);
    ASSERT_TRUE(clone->FOnAfterFill);
    clone->FOnAfterFill(nullptr);
    EXPECT_TRUE(fired);

    // The constructor's list receives clones of the items; the related object is a clone too.
    ASSERT_EQ(clone->FITEMS->Count(), 2);
    // Different addresses rule out shared items, and the renaming below confirms that a change in
    // the clone does not reach the source.
    EXPECT_NE(&clone->FITEMS->Items(0), &source->FITEMS->Items(0));
    EXPECT_EQ(clone->FITEMS->Items(1).FNOME, "dois");
    clone->FITEMS->Items(0).FNOME = "mudou";
    EXPECT_EQ(source->FITEMS->Items(0).FNOME, "um");
    ASSERT_NE(clone->FPRINCIPAL, nullptr);
    EXPECT_NE(clone->FPRINCIPAL.get(), source->FPRINCIPAL.get());
    EXPECT_EQ(clone->FPRINCIPAL->FID, 9);

    // An empty list is cloned into the clone's own empty list.
    TRtConfig empty;
    auto emptyClone = TRTTIUtils::Clone(empty);
    ASSERT_NE(emptyClone->FITEMS, nullptr);
    EXPECT_NE(emptyClone->FITEMS.get(), empty.FITEMS.get());
    EXPECT_EQ(emptyClone->FITEMS->Count(), 0);
    // A null related object stays null in the clone; no empty one is made in its place.
    EXPECT_EQ(emptyClone->FPRINCIPAL, nullptr);

    // The cast gives the null a type, so that the pointer form of Clone is chosen. Null in gives
    // null out, without an error.
    EXPECT_EQ(TRTTIUtils::Clone(static_cast<const TMetaObject*>(nullptr)), nullptr);
}

TEST(RttiCopy, CloneOfAListGivesAListOfClonedItems) {
    TRtItemList list;
    list.Add(std::make_unique<TRtItem>(1, "a"));
    list.Add(std::make_unique<TRtItem>(2, "b"));
    auto clone = TRTTIUtils::Clone(list);
    ASSERT_EQ(clone->Count(), 2);
    EXPECT_EQ(clone->Items(1).FNOME, "b");
    clone->Items(0).FNOME = "mudou";
    EXPECT_EQ(list.Items(0).FNOME, "a");
    // The cloned items have no other owner, so the new list must own them or they would leak.
    EXPECT_TRUE(clone->GetOwnsObjects());
}

TEST(RttiCopy, CloneReportsTheFailureWithTheClassName) {
    // A list that owns nothing cannot take the clones over.
    struct TOwnsNothing : TObjectList {
        TOwnsNothing() : TObjectList(false) {}
        static const TModelMeta& Meta() {
            static const TModelMeta meta = [] {
                // Starts from a copy of the base table, so the list methods stay reflected, then
                // changes the name and NewObject. With the inherited NewObject the table would
                // create the base list, not one that owns nothing.
                TModelMeta m = TObjectList::Meta();
                m.ClassName = "TOwnsNothing";
                m.NewObject = [] { return std::unique_ptr<TMetaObject>(new TOwnsNothing()); };
                return m;
            }();
            return meta;
        }
        const TModelMeta& GetMeta() const override { return Meta(); }
    };
    TRtItem item(1, "a");
    TOwnsNothing list;
    // AddRef borrows the item, which a list without ownership accepts. The failure thus comes from
    // adding the clone and not from setting up the source.
    list.AddRef(&item);
    // The inner error is kept after the line break, and the text before it names the class being
    // cloned.
    EXPECT_EQ(ErrorOf([&] { TRTTIUtils::Clone(list); }),
              "Erro grave: TRTTIUtils.Clone [TOwnsNothing]: \r\n"
              "The list owns none of its items: it cannot take an object over");
}

TEST(RttiCopy, CopyObjectRefillsTheTargetsListAndCopiesIntoItsObjects) {
    auto source = FilledConfig();
    TRtConfig target;
    target.FITEMS->Add(std::make_unique<TRtItem>(99, "velho"));
    target.FPRINCIPAL = std::make_unique<TRtItem>(1, "alvo");
    // Remembers the address to tell copying into the existing object from replacing it.
    TRtItem* kept = target.FPRINCIPAL.get();
    TRTTIUtils::CopyObject(source.get(), &target);

    EXPECT_EQ(target.FSIGLA, "CFG");
    ASSERT_EQ(target.FITEMS->Count(), 2);
    EXPECT_EQ(target.FITEMS->Items(0).FNOME, "um");
    EXPECT_NE(&target.FITEMS->Items(0), &source->FITEMS->Items(0));
    EXPECT_EQ(target.FPRINCIPAL.get(), kept);  // copied into, not replaced
    EXPECT_EQ(kept->FNOME, "principal");

    // A target without a list gets none; one without the related object gets a clone.
    TRtConfig bare;
    // Undoes what the constructor did, as a TRtConfig otherwise has a list.
    bare.FITEMS.reset();
    TRTTIUtils::CopyObject(source.get(), &bare);
    EXPECT_EQ(bare.FITEMS, nullptr);
    ASSERT_NE(bare.FPRINCIPAL, nullptr);
    EXPECT_EQ(bare.FPRINCIPAL->FNOME, "principal");
    // A null target is accepted and nothing happens; the test passes if no error is raised.
    TRTTIUtils::CopyObject(source.get(), nullptr);
}

TEST(RttiCopy, UpdateFieldsConvertsByTheTargetsKindAndReportsFailures) {
    auto source = FilledConfig();
    TRtConfigCopy target;
    target.FRefCount = 5;
    target.FPRINCIPAL = std::make_unique<TRtItem>();
    // "CFG" cannot become the integer sigla.
    EXPECT_FALSE(TRTTIUtils::UpdateFields(*source, target));
    // The conversion follows the target's type, so the integer 7 arrives as the text "7".
    EXPECT_EQ(target.FID, "7");
    EXPECT_EQ(target.Fsigla, 0);
    EXPECT_EQ(target.FNIVEL, -1);
    EXPECT_TRUE(target.FATIVO);
    EXPECT_EQ(target.FModelState, TModelState::msChange);
    EXPECT_EQ(target.FRefCount, 5);
    // This differs from CopyObject, which copies into the object already there. Here the target
    // loses its own object and gets no clone of the source's.
    EXPECT_EQ(target.FPRINCIPAL, nullptr);  // object fields are emptied

    // A text made of digits does convert, so the same pair of objects now copies without a
    // failure.
    source->FSIGLA = "12";
    EXPECT_TRUE(TRTTIUtils::UpdateFields(*source, target));
    EXPECT_EQ(target.Fsigla, 12);
}

TEST(RttiDatasets, DatasetToObjectFillsPropertiesExceptID) {
    using platform::db::TFieldType;
    platform::db::TMemDataSet ds;
    ds.AddField(Def("ID", TFieldType::ftInteger));
    ds.AddField(Def("nome", TFieldType::ftString));
    ds.AddField(Def("TOTAL", TFieldType::ftSmallint));
    ds.AddField(Def("MOMENTO", TFieldType::ftDateTime));
    ds.AddField(Def("OUTRA", TFieldType::ftString));
    // The values follow the order of the AddField calls. The column "nome" finds the property NOME
    // in any case, and OUTRA, which has no property, is passed over.
    ds.AppendRow({TValue::Int(77), TValue::Text("Ana"), TValue::Int(3), TValue::DateTime(45000.5), TValue::Text("x")});
    // Puts the dataset on its row before the current values are read.
    ds.First();
    TRtWorker w;
    TRTTIUtils::DatasetToObject(ds, w);
    EXPECT_EQ(w.FNOME, "Ana");
    EXPECT_EQ(w.FTOTAL, 3);
    EXPECT_EQ(w.FMOMENTO, 45000.5);

    TRtItem item(5, "");
    TRTTIUtils::DatasetToObject(ds, item);
    // The row holds 77 in ID, yet the item keeps its 5, while NOME from the same row is filled.
    EXPECT_EQ(item.FID, 5);
    EXPECT_EQ(item.FNOME, "Ana");

    platform::db::TMemDataSet readOnly;
    readOnly.AddField(Def("SOLEITURA", TFieldType::ftInteger));
    readOnly.AppendRow({TValue::Int(1)});
    readOnly.First();
    // A column that matches a property without write access raises, whereas a column that matches
    // nothing is ignored.
    EXPECT_EQ(ErrorOf([&] { TRTTIUtils::DatasetToObject(readOnly, w); }),
              "Property is not writeable [TRtWorker.SOLEITURA]");

    TValue v;
    // Index 1 is the "nome" column. The definition's name selects the property, and the value
    // comes back through the last argument.
    TRTTIUtils::ObjectToDataSet(w, ds.FieldDefs()[1], v);
    EXPECT_EQ(v.RawText(), "Ana");
}

// Keys are the fields' JSON names: declared, or the column in camel case ("ID" gives "iD").
TEST(RttiJson, CastObjectToJsonStringNullsOnlyTheNoValueNumber) {
    auto c = FilledConfig();
    c->FID = kNoValue;
    // The same digits as text must survive: the rule applies to numbers, so SIGLA keeps them while
    // the numeric VALOR below becomes null.
    c->FSIGLA = "-987654321";
    c->FVALOR = -987654321.0;
    c->FITEMS->Items(1).FID = kNoValue;
    c->FITEMS->Items(1).FNOME = "ação";
    const std::string text = TRTTIUtils::castObjectToJsonString(*c, TRadOzarTypeCastJson::tcjString);
    const auto j = nlohmann::ordered_json::parse(text);
    EXPECT_TRUE(j["iD"].is_null());
    EXPECT_EQ(j["siglaConfig"], "-987654321");
    EXPECT_TRUE(j["vALOR"].is_null());
    EXPECT_EQ(j["nIVEL"], -1);
    EXPECT_EQ(j["idEntidade"], 0);
    // An enumeration is written as its number, while the event in the next check gets no key at
    // all.
    EXPECT_EQ(j["modelState"], 2);
    EXPECT_FALSE(j.contains("onAfterFill"));
    ASSERT_TRUE(j["iTEMS"].is_array());
    // The rule also reaches the objects inside the list: the second item's ID was set to kNoValue
    // above.
    EXPECT_TRUE(j["iTEMS"][1]["iD"].is_null());
    EXPECT_EQ(j["iTEMS"][0]["nOME"], "um");
    EXPECT_EQ(j["pRINCIPAL"]["iD"], 9);
    EXPECT_NE(text.find("ação"), std::string::npos);

    const std::string ascii = TRTTIUtils::castObjectToJsonString(*c, TRadOzarTypeCastJson::tcjJson);
    EXPECT_NE(ascii.find("a\\u00e7\\u00e3o"), std::string::npos);
    // A value that is neither of the two forms gives an empty string, not an error.
    EXPECT_EQ(TRTTIUtils::castObjectToJsonString(*c, static_cast<TRadOzarTypeCastJson>(7)), "");
}

TEST(RttiAttributes, JsonNamesOfFields) {
    // The JSON name is matched in any case, and the answer is the column name, without the leading
    // F.
    EXPECT_EQ(TRTTIUtils::GetFieldNameFromAttribute(TRtConfig::Meta(), "IDENTIDADE"), "ID_ENTIDADE");
    EXPECT_EQ(TRTTIUtils::GetFieldNameFromAttribute(TRtConfig::Meta(), "SiglaConfig"), "SIGLA");
    EXPECT_EQ(TRTTIUtils::GetFieldNameFromAttribute(TRtConfig::Meta(), "nivel"), "");  // no declared JSON name
    TRtConfig c;
    // The reverse lookup takes the field name with its F and in exact case. A field without a
    // declared JSON name gives an empty string, not the camel case key that the JSON output uses
    // for it.
    EXPECT_EQ(TRTTIUtils::GetAttributeFromFieldName(c, "FID_ENTIDADE"), "idEntidade");
    EXPECT_EQ(TRTTIUtils::GetAttributeFromFieldName(c, "fid_entidade"), "");  // exact name
    EXPECT_EQ(TRTTIUtils::GetAttributeFromFieldName(c, "FNIVEL"), "");
}
