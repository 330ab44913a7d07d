// The model layer: statement builders, JSON in and out, validation, property access, and the filling of
// models from a real Firebird query.
#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "src/RegisterRouters.h"

#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

using json = nlohmann::ordered_json;

namespace {

// The order of these lines is the order of the columns in the statements. The flags split the
// fields by use: obs is selected but not saved, seq is saved only when it has a value, baixa
// answers an empty text when zero, and senha is saved but never answered.
class TNbtModel : public TModelBase {
    NB_MODEL(TNbtModel, Table("NBT_MODEL"))
    NB_FIELD(int32_t, codigo, Pk)
    NB_FIELD(int32_t, cod_func, Required | Unset)
    NB_FIELD_EX(std::string, nome, Required, fstString, nullptr, "Nome do funcionário")
    NB_FIELD_AS(TDateTime, data, Required, fstDate)
    NB_FIELD(double, valor, NoFlags)
    NB_FIELD(std::string, obs, NotPersist)
    NB_FIELD(int32_t, seq, InternalSequence | Unset)
    NB_FIELD_AS(TDateTime, baixa, SuppressZero, fstDateTime)
    NB_FIELD(std::string, senha, WriteOnly)
};

// Two key columns and a matching text of its own.
class TNbtTwoKeys : public TModelBase {
    // The trailing space in the matching text is deliberate: it shows up in the expected
    // statement, so the text is evidently not trimmed on its way there.
    NB_MODEL(TNbtTwoKeys, Table("NBT_TWO").Matches("MES, ANO "))
    NB_FIELD(int32_t, mes, Pk)
    NB_FIELD(int32_t, ano, Pk)
    NB_FIELD(std::string, tipo, NoFlags)
};

// A model that extends another: its own fields, then the ancestor's; and one that adds none.
class TNbtExtended : public TNbtTwoKeys {
    // With no matching text of its own this model takes the ancestor's, while the table name is
    // replaced. The JSON name of valor_hora is given explicitly and is not derived from the
    // column.
    NB_MODEL_EXTENDS(TNbtExtended, TNbtTwoKeys, Table("NBT_EXT"))
    NB_FIELD_AS(std::string, data_base, Required, fstDate)
    NB_FIELD_JSON(double, valor_hora, NoFlags, "valorDaHora")
};

class TNbtSame : public TNbtTwoKeys {
    NB_MODEL_EXTENDS(TNbtSame, TNbtTwoKeys, Table("NBT_SAME"))
};

// The key and seq are left without a value, which makes this a new row. obs is filled so that a
// save which wrote it by mistake would show.
TNbtModel Sample() {
    TNbtModel m;
    m.Fcod_func = 10;
    m.Fnome = "Ana D'Ávila";
    // A day above 12 makes an exchange of day and month visible in the expected date text.
    m.Fdata = TBrFormat::EncodeDateTime(2026, 12, 31);
    m.Fvalor = 12.5;
    m.Fobs = "não gravado";
    return m;
}

std::string Insert(const std::string& table, const std::string& fields, const std::string& values) {
    // The runs of spaces are part of what is compared, because the tests check the whole
    // statement. A change to the builder's spacing has to be repeated here.
    return " INSERT INTO " + table + " ( " + "     " + fields + "   ) " + "   VALUES ( " + "     " + values + ") ";
}

}  // namespace

TEST(ModelSave, StatementsForNewAndExistingRowsAndBodies) {
    const std::string table = "NBT_MODEL  ";
    // The literals show the builder's rules: a missing key appears as the marker's digits, the
    // apostrophe is doubled, the date is month first and the double has two decimals.
    const std::string values = "-987654321, 10, 'Ana D''Ávila', '12/31/2026', 12.50";
    const std::string fields = "codigo, cod_func, nome, data, valor";
    struct Case {
        std::string name;
        // A single key without a value selects the plain INSERT; any other key value selects
        // UPDATE OR INSERT. seq is left out of the columns as long as it holds kNoValue.
        int32_t codigo;
        int32_t seq;
        std::string body;
        std::string expected;
    } cases[] = {
        {"new row, no body: every persistable field, a plain INSERT", kNoValue, kNoValue, "",
         Insert(table, fields + ", baixa, senha", values + ", null, null") + "   RETURNING      codigo"},
        {"existing row: UPDATE OR INSERT matching the key", 5, kNoValue, "",
         "   UPDATE OR " + Insert(table, fields + ", baixa, senha", "5, 10, 'Ana D''Ávila', '12/31/2026', 12.50, null, null") +
             "   MATCHING (      codigo   )    RETURNING      codigo"},
        {"an internal sequence with a value is written", 5, 77, "",
         "   UPDATE OR " +
             Insert(table, fields + ", seq, baixa, senha", "5, 10, 'Ana D''Ávila', '12/31/2026', 12.50, 77, null, null") +
             "   MATCHING (      codigo   )    RETURNING      codigo"},
        {"a body with one member saves that column alone", 5, kNoValue, R"({"nome":"x"})",
         "   UPDATE OR " + Insert(table, "nome", "'Ana D''Ávila'") + "   MATCHING (      codigo   )    RETURNING      codigo"},
        {"a non-persisted member of the body is not written", 5, kNoValue, R"({"obs":"x","valor":1})",
         "   UPDATE OR " + Insert(table, "valor", "12.50") + "   MATCHING (      codigo   )    RETURNING      codigo"},
        {"null members are not written", 5, kNoValue, R"({"nome":null,"codFunc":10})",
         "   UPDATE OR " + Insert(table, "cod_func", "10") + "   MATCHING (      codigo   )    RETURNING      codigo"},
    };
    for (auto& c : cases) {
        TNbtModel m = Sample();
        m.Fcodigo = c.codigo;
        m.Fseq = c.seq;
        // The body only chooses the columns; the values still come from the members. For
        // {"nome":"x"} the statement writes 'Ana D''Ávila' and not 'x', so a caller must also fill
        // the model from the body.
        m.SetJson(c.body);
        EXPECT_EQ(m.getDDLSave("", ""), c.expected) << c.name;
    }
}

// Neither key has a value here, and the statement still matches on both. The plain INSERT for rows
// without a key applies to the model with one key column, not to this one.
TEST(ModelSave, TwoKeysAlwaysMatchAndTheMatchingTextIsUsedAsWritten) {
    TNbtTwoKeys m;
    m.Ftipo = "M";
    EXPECT_EQ(m.getDDLSave("", ""), "   UPDATE OR " + Insert("NBT_TWO  ", "mes, ano, tipo", "-987654321, -987654321, 'M'") +
                                        "   MATCHING (      MES, ANO    )    RETURNING      mes, ano");
    // A matching text passed by the caller replaces the model's own.
    EXPECT_NE(m.getDDLSave("TIPO", "").find("   MATCHING (      TIPO   ) "), std::string::npos);
}

TEST(ModelSave, DeleteNeedsACondition) {
    TNbtModel m;
    EXPECT_EQ(m.getDDLDelete("codigo = 5"), "DELETE  FROM NBT_MODEL   WHERE codigo = 5");
    // Blank text counts as no condition, even when it holds spaces. Without this check the
    // statement would end in an empty WHERE.
    for (const char* blank : {"", "   "}) {
        try {
            m.getDDLDelete(blank);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Informe um registro para exclusão.");
        }
    }
}

TEST(ModelSave, ADateTextThatIsNotADateIsSavedAsNull) {
    // The metadata is written by hand here, without the macros, to get a text member with a date
    // subtype. Each line ties a member to its column, flags and subtype.
    class TTextDate : public TModelBase {
    public:
        // The key has a value, so the only null the statement can hold is the one for the date.
        int32_t Fid = 1;
        std::string Fquando;
        const TModelMeta& GetMeta() const override {
            using Self = TTextDate;
            // Built once, on the first call, and shared by every instance after that. The function
            // returns a reference, so the object has to outlive the call.
            static const TModelMeta meta = [] {
                TModelMeta m = TModelMeta::Table("NBT_T").Field(NB(Fid), "id", Pk, fstInteger).Field(NB(Fquando), "quando",
                                                                                                     NoFlags, fstDate);
                m.ClassName = "TTextDate";
                return m;
            }();
            return meta;
        }
    } m;
    // The text has the right shape, but February has no 31st day, so this checks the calendar and
    // not just the format.
    m.Fquando = "31/02/2026";
    EXPECT_NE(m.getDDLSave("", "").find("null"), std::string::npos);  // not a date: null, as the builder reads it
}

TEST(ModelSelect, ListsEverySelectedColumn) {
    TNbtModel m;
    // Columns that are never saved or never answered are read as well, obs and senha included; the
    // flags act on saving and on the JSON, not on the SELECT.
    EXPECT_EQ(m.getSelect(""), " SELECT codigo, cod_func, nome, data, valor, obs, seq, baixa, senha FROM NBT_MODEL   ");
}

TEST(ModelJson, AnswersBodiesAndTheNoValueMarker) {
    TNbtModel m = Sample();
    m.Fsenha = "segredo";
    json j = TLibRtti::ObjectToJson(m);
    // A key without a value is answered as null and never as the marker's digits.
    EXPECT_TRUE(j["codigo"].is_null());
    EXPECT_EQ(j["codFunc"], 10);
    EXPECT_EQ(j["nome"], "Ana D'Ávila");
    EXPECT_EQ(j["baixa"], "");  // zero date suppressed
    EXPECT_FALSE(j.contains("senha"));  // write-only
    // The member holds local time and the answer is in UTC, so the expected text is shifted in the
    // same way. A fixed text would pass in one time zone only.
    EXPECT_EQ(j["data"], TBrFormat::DateToISO8601(TBrFormat::LocalToUTC(m.Fdata), true));
    // Text that merely contains the marker's digits stays.
    m.Fnome = "-987654321";
    EXPECT_EQ(TLibRtti::ObjectToJson(m)["nome"], "-987654321");

    auto back = TLibRtti::JsonToObject<TNbtModel>(
        json::parse(R"({"codigo":null,"codFunc":7,"nome":"__/__/____","data":"2026-12-31T03:00:00.000Z","senha":"s1",
                        "baixa":"","obs":"x"})"));
    // A null in the body gives an integer its no-value marker. An untouched date mask such as
    // "__/__/____" becomes an empty text, and an empty text makes a date zero.
    EXPECT_EQ(back->Fcodigo, kNoValue);
    EXPECT_EQ(back->Fcod_func, 7);
    EXPECT_EQ(back->Fnome, "");
    EXPECT_EQ(back->Fsenha, "s1");
    EXPECT_EQ(back->Fbaixa, 0);
    // The body's text is in UTC and the member is local time, so it is converted back before the
    // day is compared.
    EXPECT_EQ(TBrFormat::FormatDateTime("yyyy-mm-dd", TBrFormat::LocalToUTC(back->Fdata)), "2026-12-31");
    // The body has to be an object; an array is refused and not filled from its first item.
    EXPECT_THROW(TLibRtti::JsonToObject(TNbtModel::Meta(), std::string("[1,2]")), std::exception);
}

TEST(ModelJson, AValueThatCannotBecomeItsFieldsTypeFailsTheFillWithoutShowingSecrets) {
    // Long enough to be cut in the message. The quoted value is the JSON text: its bracket and
    // quote plus 78 letters make 80 characters, followed by three dots.
    const std::string longText(120, 'x');
    struct Case {
        std::string body;
        // A message names the field by its JSON name and quotes the value, except for a write-only
        // field, whose value is shown as '***'.
        std::string error;  // "" when the body fills
    } cases[] = {
        {R"({"senha":{"nova":"segredo"}})", "senha: '***' is not a valid text value"},
        {R"({"nome":[")" + longText + R"("]})", "nome: '[\"" + std::string(78, 'x') + "...' is not a valid text value"},
        {R"({"baixa":"ontem"})", "baixa: 'ontem' is not a valid date"},
        {R"({"baixa":false})", "baixa: 'false' is not a valid date"},
        {R"({"valor":"12,5x"})", "valor: '12,5x' is not a valid floating point value"},
        {R"({"valor":"1.234,5"})", "valor: '1.234,5' is not a valid floating point value"},  // no thousands
        {R"({"codFunc":2147483648})", "codFunc: '2147483648' is not a valid integer value"},
        {R"({"codFunc":-3e9})", "codFunc: '-3000000000.0' is not a valid integer value"},
        {R"({"codFunc":"-987654321","codigo":1.9,"valor":"1234,5","baixa":null,"nome":false})", ""},
    };
    // The number cases sit just outside what is accepted: 2147483648 is one above the largest
    // 32-bit integer. A decimal comma is read, but a thousands point is not, so "1234,5" fills and
    // "1.234,5" fails.
    for (auto& c : cases) {
        TNbtModel m;
        try {
            TLibRtti::FillFromJson(m, json::parse(c.body));
            // Reached only when the fill did not throw, so a case that expects an error and fills
            // after all fails here.
            EXPECT_EQ(c.error, "") << c.body;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.error) << c.body;
        }
    }
    TNbtModel m;
    TLibRtti::FillFromJson(m, json::parse(R"({"codFunc":"-987654321","codigo":1.9,"nome":false})"));
    // The marker sent as text is taken as no value, a fraction loses its decimals (1.9 gives 1),
    // and a boolean sent to a text member becomes its name.
    EXPECT_EQ(m.Fcod_func, kNoValue);
    EXPECT_EQ(m.Fcodigo, 1);
    EXPECT_EQ(m.Fnome, "false");
}

TEST(ModelValidation, RequiredFieldsOfNewRowsAndOfBodies) {
    TNbtModel fresh;  // a new row: every blank required field, in field order
    TReturnError e = TLibRtti::ValidateRequired(fresh);
    EXPECT_FALSE(e.status);
    auto list = json::parse(e.error());
    // data is required as well and holds zero, yet it is not in the list: a zero date does not
    // count as blank here. The two entries are the integer without a value and the empty text.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["path"], "codFunc");  // the field's JSON name
    EXPECT_EQ(list[0]["message"], "O campo codFunc está em branco.");
    // The message uses the friendly name when the field has one and the JSON name otherwise.
    EXPECT_EQ(list[1]["message"], "O campo Nome do funcionário está em branco.");

    TNbtModel update;
    // With a key value and a body this is an update, and only the required fields that the body
    // carries are checked. A partial body can leave the rest out.
    update.Fcodigo = 3;
    update.SetJson(R"({"valor": 2})");  // the body does not carry the required fields
    EXPECT_TRUE(TLibRtti::ValidateRequired(update).status);
    update.SetJson(R"({"nome": ""})");
    // The member is in the body this time, so its blank value counts.
    EXPECT_FALSE(TLibRtti::ValidateRequired(update).status);
    // A date mask with no digits counts as blank, while the single space tried after it counts as
    // filled. The check is not a plain trim.
    update.Fnome = "  /  /    ";
    EXPECT_FALSE(TLibRtti::ValidateRequired(update).status);
    update.Fnome = " ";
    EXPECT_TRUE(TLibRtti::ValidateRequired(update).status);
}

TEST(ModelReflection, PropertiesByNameAndCreationByClassName) {
    TNbtModel m;
    // Names are found without regard to case, and the text is converted to the member's kind, so
    // "42" ends up as an integer.
    TLibRtti::SetProperty(m, "COD_FUNC", TValue::Text("42"));
    EXPECT_EQ(m.Fcod_func, 42);
    EXPECT_EQ(TLibRtti::GetProperty(m, "cod_func").RawInt(), 42);
    EXPECT_EQ(TLibRtti::GetPropertyType(m, "nome"), TTypeKind::tkUString);
    try {
        TLibRtti::GetProperty(m, "nao_existe");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cannot get RTTI for property [TNbtModel.nao_existe]");
    }
    // The lookups accept several spellings: the JSON name in capitals, the member name with its F,
    // and that same name in lower case.
    EXPECT_EQ(TLibRtti::GetFieldNameFromAttribute(TNbtModel::Meta(), "CODFUNC"), "cod_func");
    EXPECT_EQ(TLibRtti::GetAttributeFromFieldName(TNbtModel::Meta(), "Fcod_func"), "codFunc");
    EXPECT_TRUE(TLibRtti::GetFieldIsDate(TNbtModel::Meta(), "fdata"));
    EXPECT_FALSE(TLibRtti::GetFieldIsDate(TNbtModel::Meta(), "Fvalor"));
    // Creation by name gives the base type; the metadata of the object tells which class was made.
    auto made = TLibRtti::CreateFromstring("TNbtModel");
    EXPECT_EQ(made->GetMeta().TableName, "NBT_MODEL");
    try {
        TLibRtti::CreateFromstring("TNaoHa");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "A classe \"TNaoHa\" não foi encontrada.");
    }
}

// What a field line says and what the rules fill in, and an ancestor's fields after a model's own.
TEST(ModelFields, TheLinesAndTheirRules) {
    struct Case {
        // A reference is enough, since each class keeps its metadata for the whole run.
        const TModelMeta& meta;
        std::vector<std::string> fields;  // field name, column, JSON name, kind
    } cases[] = {
        {TNbtTwoKeys::Meta(), {"Fmes mes mes int", "Fano ano ano int", "Ftipo tipo tipo text"}},
        {TNbtExtended::Meta(),
         {"Fdata_base data_base dataBase text", "Fvalor_hora valor_hora valorDaHora double", "Fmes mes mes int",
          "Fano ano ano int", "Ftipo tipo tipo text"}},
        {TNbtSame::Meta(), {"Fmes mes mes int", "Fano ano ano int", "Ftipo tipo tipo text"}},
    };
    // Gives short names to the kinds that these models use; any other kind prints as "other" and
    // fails the comparison with a readable text.
    auto kind = [](TFieldKind k) {
        switch (k) {
            case TFieldKind::Integer: return "int";
            case TFieldKind::Double: return "double";
            case TFieldKind::DateTime: return "datetime";
            case TFieldKind::String: return "text";
            default: return "other";
        }
    };
    for (auto& c : cases) {
        std::vector<std::string> fields;
        // One text per field puts name, column, JSON name and kind into a single comparison, and
        // the vector also fixes their order: a model's own fields first, then the ancestor's.
        for (auto& f : c.meta.Fields) fields.push_back(f.Name + " " + f.Column() + " " + f.JsonName + " " + kind(f.Kind));
        EXPECT_EQ(fields, c.fields) << c.meta.ClassName;
    }
    EXPECT_EQ(TNbtExtended::Meta().TableName, "NBT_EXT");
    EXPECT_EQ(TNbtExtended::Meta().Matching, "MES, ANO ");  // the ancestor's, as the model has none
    // The member is a text, but the line names a date subtype, and that is kept. The next field
    // names none and gets the one that goes with its C++ type.
    EXPECT_EQ(TNbtExtended::Meta().Fields[0].Props->FieldSubType, fstDate);
    EXPECT_EQ(TNbtExtended::Meta().Fields[1].Props->FieldSubType, fstDouble);
    EXPECT_EQ(TNbtModel::Meta().ByName("Fbaixa")->Kind, TFieldKind::DateTime);
    EXPECT_EQ(TNbtModel::Meta().ByName("Fnome")->Props->FriendlyName, "Nome do funcionário");

    // Keys and Unset integers start without a value; other members at zero or empty.
    TNbtModel m;
    // The marker is what later separates a new row from an existing one, so a key that started at
    // zero would be saved as an existing row.
    EXPECT_EQ(m.Fcodigo, kNoValue);
    EXPECT_EQ(m.Fcod_func, kNoValue);
    EXPECT_EQ(m.Fvalor, 0);
    EXPECT_EQ(m.Fnome, "");

    // Fields of the ancestor reach its members in the extended model; creation by name makes the right class.
    auto made = TLibRtti::CreateFromstring("TNbtExtended");
    // The pointer has the base type, and ano is declared in the ancestor, so this shows that its
    // field line still reaches the right member of the derived object.
    TLibRtti::SetProperty(*made, "ano", TValue::Int(2026));
    TLibRtti::SetProperty(*made, "valor_hora", TValue::Text("12,5"));
    // A cast to a reference throws when the object is of another class, so the test would fail
    // here and not go on with a wrong object.
    auto& extended = dynamic_cast<TNbtExtended&>(*made);
    EXPECT_EQ(extended.Fano, 2026);
    EXPECT_DOUBLE_EQ(extended.Fvalor_hora, 12.5);
    EXPECT_EQ(TLibRtti::ObjectToJson(extended)["valorDaHora"], 12.5);
}

namespace {

// Every kind of member, and a model whose answer names repeat (the tree keeps one member per name).
class TNbtTextModel : public TModelBase {
    NB_MODEL(TNbtTextModel, Table("NBT_TEXT"))
    NB_FIELD(int32_t, codigo, Pk)
    NB_FIELD(int64_t, grande, NoFlags)
    NB_FIELD(double, valor, NoFlags)
    NB_FIELD_AS(TDateTime, data, NoFlags, fstDate)
    NB_FIELD_AS(TDateTime, baixa, SuppressZero, fstDateTime)
    NB_FIELD(std::string, nome, NoFlags)
    NB_FIELD(bool, ativo, NoFlags)
    NB_FIELD(std::string, senha, WriteOnly)
};

class TNbtTwinNames : public TModelBase {
    // Two fields answer under the name "nome". The tree holds one member per name, so writing the
    // text straight from the fields has to reproduce that.
    NB_MODEL(TNbtTwinNames, Table("NBT_TWIN"))
    NB_FIELD(std::string, nome, NoFlags)
    NB_FIELD(int32_t, codigo, NoFlags)
    NB_FIELD_JSON(std::string, apelido, NoFlags, "nome")
};

// The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an int.
// The table also holds the marker, which must come out as null in either width.
const std::vector<int64_t> kInts = {0, 1, -1, kNoValue, 2147483647, -2147483647 - 1, INT64_MAX, INT64_MIN};
// The values sit where number formats change: both zeros, a subnormal, values on each side of
// 1e15, a whole number above 2^52, and the two kinds that JSON has no number for.
const std::vector<double> kDoubles = {0, -0.0, 0.1, 5, 1e300, 1e-7, 123456789.125, 2.5e-310, -987654321.0,
                                      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                      999999999999999.0, 1e15, -999999999999999.0, -1e15, 4503599627370497.0};
// A zero date next to one a tiny fraction above it, so that suppressing zero cannot pass by
// rounding. The one ending in .999988 is about a second before midnight.
const std::vector<double> kDates = {0, 45000.5, 46022.999988, -1, 1e-9};
// The text with a zero byte inside gives its length explicitly, because the constructor without
// one would stop at that byte. Several entries are not valid UTF-8, each in its own way.
const std::vector<std::string> kTexts = {"", "simples", "Ana D'Ávila", "aspas \" e \\ barra", "\b\f\n\r\t\x01\x1f\x7f",
                                         std::string("a\0b", 3), "\xC3\x28 inválido", "corte \xE2\x82",
                                         "\xED\xA0\x80 metade", "\xF4\x90\x80\x80 acima", "\xC0\xAF longo",
                                         "emoji 😀", "\xEF\xBB\xBF", "-987654321"};

// Gives each field of the model the i-th value of its kind's table.
void Fill(TModelBase& m, size_t i) {
    // The counter moves on before each field, so neighbouring fields of one kind get different
    // values. With i = 0 the first field takes entry 1 of its table and the second takes entry 2.
    size_t k = i;
    for (auto& f : m.GetMeta().Fields) {
        ++k;
        const TMemberRef& r = f.Member;
        // A line with no value of its own (a payload's array of items) is not filled.
        if (!r.Int32 && !r.Int64 && !r.Float && !r.Text && !r.Bool && !f.Ops()) continue;
        switch (f.Kind) {
            case TFieldKind::Integer: {
                int64_t n = kInts[k % kInts.size()];
                // A value that a 32-bit member cannot hold is replaced by the counter, so
                // INT64_MAX never reaches such a field and the fill does not fail on it.
                f.Set(m, TValue::Int(n < INT32_MIN || n > INT32_MAX ? static_cast<int64_t>(k) : n));
                break;
            }
            case TFieldKind::Int64: f.Set(m, TValue::Int(kInts[k % kInts.size()])); break;
            case TFieldKind::Double: f.Set(m, TValue::Float(kDoubles[k % kDoubles.size()])); break;
            case TFieldKind::DateTime: f.Set(m, TValue::DateTime(kDates[k % kDates.size()])); break;
            case TFieldKind::String: f.Set(m, TValue::Text(kTexts[k % kTexts.size()])); break;
            case TFieldKind::Boolean: f.Set(m, TValue::Bool(k % 2 == 0)); break;
        }
    }
}

// The reference way: build the whole tree, then write it as the envelope does. It is the slower
// path and the one that the direct text is measured against.
std::string TreeText(const TModelBase& m) {
    json tree = TLibRtti::ObjectToJson(m);
    std::string out;
    TReturnDefault::AppendJson(out, tree);
    return out;
}

// The writer appends to the text it is given, so callers that reuse a string have to clear it
// first.
std::string DirectText(const TModelBase& m) {
    std::string out;
    TLibRtti::AppendObjectJson(out, m);
    return out;
}

}  // namespace

// A list answer is written straight from the members; its bytes are those of each model's tree as the
// envelope writes it, for every kind of value (the no-value marker, odd numbers, texts to escape and
// texts that are not UTF-8) and for every registered model.
TEST(ModelList, TheAnswerTextIsTheTreesText) {
    // This is a copy, so adding the two test models below leaves the registry's own list alone.
    std::vector<const TModelMeta*> metas = TModelMeta::All();
    metas.push_back(&TNbtTextModel::Meta());
    metas.push_back(&TNbtTwinNames::Meta());
    size_t compared = 0;
    TLibRtti::TTextMemo mixed;  // shared by the models of every class, one after the other
    for (const TModelMeta* meta : metas) {
        TLibRtti::TTextMemo memo;  // shared by the models of one class, as a list's answer shares it
        // The largest table above has 16 entries, so 30 rounds give every field each value of its
        // kind at least once.
        for (size_t i = 0; i < 30; ++i) {
            auto m = meta->Create();
            Fill(*m, i);
            const std::string tree = TreeText(*m);
            ASSERT_EQ(DirectText(*m), tree) << meta->ClassName << " #" << i;
            std::string withMemo;
            // The same model is written again with the memo. What the memo kept from earlier
            // models may save work, but must not change a byte.
            TLibRtti::AppendObjectJson(withMemo, *m, &memo);
            ASSERT_EQ(withMemo, tree) << meta->ClassName << " #" << i;
            ++compared;
        }
        // Here the shared memo passes from one class to another and back. Anything it kept by
        // position alone, without regard to the class, would show as the wrong text.
        for (size_t i = 0; i < 2; ++i) {
            auto m = meta->Create();
            Fill(*m, i);
            std::string withMixed;
            TLibRtti::AppendObjectJson(withMixed, *m, &mixed);
            ASSERT_EQ(withMixed, TreeText(*m)) << meta->ClassName << " after another class";
            // Left unfilled, so its text is the same each time and a difference can only come from
            // the memo.
            auto other = TNbtTwinNames::Meta().Create();
            withMixed.clear();
            TLibRtti::AppendObjectJson(withMixed, *other, &mixed);
            ASSERT_EQ(withMixed, TreeText(*other)) << "TNbtTwinNames after " << meta->ClassName;
        }
    }
    // Asks for more than ten classes' worth of models, so an empty registry cannot make the test
    // pass with the two added models alone.
    EXPECT_GT(compared, 30u * 10);

    TNbtTextModel sample;
    sample.Fcodigo = 7;
    // The marker means no value in a 64-bit member as well, and the expected text has null there.
    sample.Fgrande = kNoValue;
    sample.Fvalor = 5;
    sample.Fnome = "x\"\n";
    sample.Fativo = true;
    sample.Fsenha = "segredo";
    // A whole double keeps its ".0". A zero date is written as a date for data, which has no
    // SuppressZero, and as an empty text for baixa. senha is left out.
    EXPECT_EQ(DirectText(sample),
              R"({"codigo":7,"grande":null,"valor":5.0,"data":")" + TBrFormat::DateToISO8601(TBrFormat::LocalToUTC(0), true) +
                  R"(","baixa":"","nome":"x\"\n","ativo":true})");
    TNbtTwinNames twins;
    twins.Fnome = "a";
    twins.Fapelido = "b";
    // The second "nome" replaces the value but keeps the first one's place, so the result is "b"
    // ahead of codigo. codigo is no key here and starts at 0, not at the marker.
    EXPECT_EQ(DirectText(twins), R"({"nome":"b","codigo":0})");

    // The envelope of a list carries the same text.
    TModelList<TNbtTextModel> list;
    // The list owns its models, so it gets a copy and the sample can still be read below.
    list.Add(std::make_unique<TNbtTextModel>(sample));
    EXPECT_NE(list.EnvelopeText(nullptr, true).find(DirectText(sample)), std::string::npos);
}

TEST(ModelList, JsonFormAndTheEnvelope) {
    TModelList<TNbtModel> list;
    EXPECT_EQ(list.Count(), 0);
    list.Add(std::make_unique<TNbtModel>(Sample()));
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", "/x", "", "", 0);
    // The paging headers are set by hand, as the count of a real query would leave them. They are
    // texts, which is why "total" is "3" and not 3 in the answer.
    req.Headers().AddOrSetValue("XV-Paginate", "true");
    req.Headers().AddOrSetValue("total", "3");
    req.Headers().AddOrSetValue("totalReg", "25");
    json env = TReturnDefault::getReturn(req, true, &list, "");
    ASSERT_TRUE(env["data"].is_object());
    auto keys = std::vector<std::string>();
    // The tree keeps its members in insertion order, so the comparison also fixes that the models
    // come before the paging.
    for (auto& [k, v] : env["data"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"modelArray", "paginacao"}));
    EXPECT_EQ(env["data"]["paginacao"]["total"], "3");
    EXPECT_TRUE(env["data"]["modelArray"][0]["codigo"].is_null());

    // A batch is an object whose modelArray holds the rows. The first row has no key and keeps the
    // marker, which makes it an insert, while the second one carries its own.
    auto batch = TModelList<TNbtModel>::FromJson(json::parse(R"({"modelArray":[{"nome":"a"},{"nome":"b","codigo":2}]})"));
    ASSERT_EQ(batch->Count(), 2);
    EXPECT_EQ(batch->model(1).Fcodigo, 2);
    EXPECT_EQ(batch->model(0).Fcodigo, kNoValue);
}

// ---- against the Firebird test server ----

namespace {


class ModelDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A fatal failure in here ends this function at once, so no statement is sent when the
        // test database is not available.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        auto db = TLibFunctionsDatabase::newConnection();
        // EXTRA has no field in the model. It lets a test insert a row whose modelled columns are
        // all null except the key.
        db->ExecuteSql(
            "EXECUTE BLOCK AS BEGIN "
            "IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NBT_MODEL')) THEN "
            "EXECUTE STATEMENT 'CREATE TABLE NBT_MODEL (CODIGO INTEGER NOT NULL PRIMARY KEY, "
            "COD_FUNC INTEGER, NOME VARCHAR(60), DATA DATE, VALOR NUMERIC(15,2), OBS VARCHAR(60), SEQ INTEGER, "
            "BAIXA TIMESTAMP, SENHA VARCHAR(30), EXTRA VARCHAR(10))'; END");
        // Keys come from a generator in a trigger, as in the product's schema.
        db->ExecuteSql(
            "EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_NBT_MODEL')) "
            "THEN EXECUTE STATEMENT 'CREATE SEQUENCE GEN_NBT_MODEL'; END");
        // Runs after the sequence exists, since the trigger's body names it. A key that was given
        // is kept; only a null one takes the next number. CREATE OR ALTER can be repeated, so no
        // check for existence is needed.
        db->ExecuteSql(
            "CREATE OR ALTER TRIGGER NBT_MODEL_BI FOR NBT_MODEL BEFORE INSERT AS BEGIN "
            "IF (NEW.CODIGO IS NULL) THEN NEW.CODIGO = NEXT VALUE FOR GEN_NBT_MODEL; END");
    }
    void SetUp() override {
        db = TLibFunctionsDatabase::newConnection();
        // Rows go, but the sequence is not reset, so the generated keys keep rising from test to
        // test. The tests read the key back and do not expect a fixed number.
        db->ExecuteSql("DELETE FROM NBT_MODEL");
    }
    std::shared_ptr<TDatabase> db;
};

}  // namespace

TEST_F(ModelDatabase, SaveReturnsTheKeyAndListFillsModels) {
    TNbtModel m = Sample();
    // The statement ends in RETURNING, so it is run as a query: its data set holds the key that
    // the trigger chose, and FillRecord puts that into the model.
    auto saved = db->GetDataSet(m.getDDLSave("", ""), true);
    TDAOFunctions::FillRecord(m, saved->DataSet());
    ASSERT_NE(m.Fcodigo, kNoValue);  // the generated key came back

    m.Fnome = "Ana Maria";
    // The body limits the second save to these two columns. The checks on cod_func and valor below
    // show that the values of the first save survive it.
    m.SetJson("{\"codigo\":" + std::to_string(m.Fcodigo) + ",\"nome\":\"Ana Maria\"}");  // a body with the key
    db->GetDataSet(m.getDDLSave("", ""), true);
    db->ExecuteSql("INSERT INTO NBT_MODEL (COD_FUNC, NOME, EXTRA) VALUES (NULL, NULL, 'x')");

    // Keys rise with each insert, so ordering by the key puts the saved model first and the row of
    // nulls second.
    auto rows = db->GetDataSet(TNbtModel().getSelect("") + " ORDER BY CODIGO", true);
    auto models = TDAOFunctions::FillArray<TNbtModel>(rows->DataSet());
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->Fcodigo, m.Fcodigo);
    EXPECT_EQ(models[0]->Fnome, "Ana Maria");
    EXPECT_EQ(models[0]->Fcod_func, 10);
    EXPECT_DOUBLE_EQ(models[0]->Fvalor, 12.5);
    EXPECT_EQ(TBrFormat::DateToStr(models[0]->Fdata), "31/12/2026");
    EXPECT_EQ(models[0]->Fobs, "");  // never written
    EXPECT_EQ(models[1]->Fcod_func, kNoValue);  // NULL integer
    EXPECT_EQ(models[1]->Fdata, 0);             // NULL date leaves the field
    EXPECT_EQ(models[1]->Fnome, "");

    db->ExecuteSql(m.getDDLDelete("CODIGO = " + std::to_string(m.Fcodigo)));
    // One row is left, which shows that the condition reached the statement.
    EXPECT_EQ(db->GetValueFromSql("SELECT COUNT(*) AS N FROM NBT_MODEL")["N"].ToInt64(), 1);
}

TEST_F(ModelDatabase, AListWithTheRequestsFilterSortAndPaging) {
    // Odd numbers from 1 to 25 are named "Ana", which makes 13 rows for the filter to find; the 12
    // "Bia" rows must not be counted.
    for (int i = 1; i <= 25; ++i)
        db->ExecuteSql("INSERT INTO NBT_MODEL (COD_FUNC, NOME) VALUES (" + std::to_string(i) + ", '" +
                       (i % 2 ? "Ana " : "Bia ") + std::to_string(i) + "')");
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", "/api/v2/nimbrel/pyx/nbt", "", "", 0);
    // The filter text is in lower case while the rows start with a capital, so the comparison has
    // to ignore case. The sort names the field by its JSON name.
    req.Query().AddOrSetValue("nome", "STARTING_WITH 'ana'");
    req.Query().AddOrSetValue("orderBy", "codFunc desc");
    req.Headers().AddOrSetValue("XV-Paginate", "true");
    // Despite its name, offset is the page size here: page 2 with 5 per page skips 5 rows and
    // takes the next 5.
    req.Headers().AddOrSetValue("offset", "5");
    req.Headers().AddOrSetValue("page", "2");
    TNbtModel model;
    // The filter and the sort have to be set before getSelect, which builds them into the
    // statement.
    model.SetQueryFilter(&req.Query().Dictionary());
    model.SetHashCode(req);
    const std::string select = model.getSelect("");
    // The model's select becomes an inner table, so the paging and the count apply to rows that
    // are already filtered and sorted.
    auto rows = db->GetDataSet(" SELECT " + TLibFunctionsDatabase::getpaginateHeader(req, true, false) + " TMP.* FROM (" +
                                   select + ") TMP ",
                               true);
    auto& ds = rows->DataSet();
    ASSERT_EQ(ds.RecordCount(), 5);
    // Each row carries the full count, and this call turns it into the request's headers: 13 rows
    // in pages of 5 are 3 pages. An envelope built before it would lack the totals.
    TLibFunctionsDatabase::getpaginateCount(req, ds.FieldByName("QTD_REGISTROS").AsInteger());
    auto models = TDAOFunctions::FillArray<TNbtModel>(ds);
    EXPECT_EQ(models[0]->Fcod_func, 15);  // 13 odd codes from 25 down; the second page starts at the sixth
    // Descending, the first page is 25, 23, 21, 19, 17 and the second 15, 13, 11, 9, 7.
    EXPECT_EQ(models[4]->Fcod_func, 7);
    EXPECT_EQ(req.Headers().Get("totalReg"), "13");
    EXPECT_EQ(req.Headers().Get("total"), "3");
    TModelList<TNbtModel> list;
    // The models are moved into the list, so the vector above must not be read after this line.
    list.setModelArray(std::move(models));
    json env = TReturnDefault::getReturn(req, true, &list, "");
    EXPECT_EQ(env["data"]["paginacao"], json::parse(R"({"total":"3","page":"2","totalReg":"13"})"));
}

TEST_F(ModelDatabase, FillingConvertsByTheFieldsKind) {
    // The column types are chosen to disagree with the members: a numeric text for one integer, a
    // text with no number for another, and a column that no field knows.
    auto rows = db->GetDataSet(
        "SELECT '12' AS COD_FUNC, 'abc' AS SEQ, CAST(NULL AS INTEGER) AS CODIGO, 'Zé' AS NOME, "
        "CAST('2026-01-02' AS DATE) AS DATA, 3.25 AS VALOR, CAST('2026-01-02 10:11:12' AS TIMESTAMP) AS BAIXA, "
        "'a' AS NAO_HA FROM RDB$DATABASE",
        true);
    TNbtModel m;
    // A value that the row has to replace, so a fill that skipped the column would be seen.
    m.Fvalor = 9;
    TDAOFunctions::FillRecord(m, rows->DataSet());
    EXPECT_EQ(m.Fcod_func, 12);
    // A text that is not a number gives an integer member the marker and raises no error; a null
    // does the same for the key.
    EXPECT_EQ(m.Fseq, kNoValue);
    EXPECT_EQ(m.Fcodigo, kNoValue);
    EXPECT_EQ(m.Fnome, "Zé");
    EXPECT_EQ(TBrFormat::DateToStr(m.Fdata), "02/01/2026");
    EXPECT_DOUBLE_EQ(m.Fvalor, 3.25);
    EXPECT_EQ(TBrFormat::DateTimeToStr(m.Fbaixa), "02/01/2026 10:11:12");
}

// The plain ways of filling a field give what the column's text gives, for every kind of field and every
// kind of value a column holds.
namespace {

// A value of every kind a column holds, at the edges of each conversion.
std::vector<TValue> ColumnValues() {
    return {
        TValue::Null(), TValue::Int(0), TValue::Int(-12), TValue::Int(2147483647), TValue::Int(2147483648LL),
        TValue::Int(-2147483649LL), TValue::Int(INT64_MAX), TValue::Int(kNoValue), TValue::Float(3.25),
        TValue::Float(-0.0), TValue::Float(1e300), TValue::Float(2.5e-310), TValue::Float(1e-7),
        TValue::Float(std::numeric_limits<double>::quiet_NaN()), TValue::Float(std::numeric_limits<double>::infinity()),
        TValue::Decimal(-1250, -2), TValue::Decimal(7, 0), TValue::Text(""), TValue::Text("12"),
        TValue::Text(" 12 "), TValue::Text("12,5"), TValue::Text("abc"), TValue::Text("02/01/2026"),
        TValue::Text("10:11:12"), TValue::Text("True"), TValue::Bytes("\x01\x02"),
        TValue::Date(46024), TValue::Date(0), TValue::Date(-700000), TValue::Date(-693593),
        TValue::Date(-675334), TValue::Date(-657072), TValue::DateTime(2958465.5), TValue::Date(2958466), TValue::Time(0.5), TValue::Time(0),
        TValue::DateTime(46024.25), TValue::DateTime(-1.5), TValue::Bool(true), TValue::Bool(false)};
}

}  // namespace

TEST(ModelFill, ThePlainWaysGiveWhatTheTextGives) {
    using platform::db::TFieldDef;
    using platform::db::TMemDataSet;
    const std::vector<TValue> values = ColumnValues();
    TMemDataSet ds;
    for (auto& f : TNbtTextModel::Meta().Fields) {
        TFieldDef def;
        def.Name = f.Column();
        ds.AddField(def);
    }
    // Each row repeats one value in every column, so every kind of value meets every kind of
    // member.
    for (auto& v : values) ds.AppendRow(std::vector<TValue>(TNbtTextModel::Meta().Fields.size(), v));
    auto same = [](const TNbtTextModel& a, const TNbtTextModel& b) {
        // Doubles are compared by their bits, because == treats 0.0 and -0.0 as equal and NaN as
        // different from itself. Any NaN is mapped to one number first, so that two of them match.
        auto bits = [](double d) { return std::isnan(d) ? uint64_t{1} : std::bit_cast<uint64_t>(d); };
        return a.Fcodigo == b.Fcodigo && a.Fgrande == b.Fgrande && bits(a.Fvalor) == bits(b.Fvalor) &&
               bits(a.Fdata) == bits(b.Fdata) && bits(a.Fbaixa) == bits(b.Fbaixa) && a.Fnome == b.Fnome &&
               a.Fativo == b.Fativo && a.Fsenha == b.Fsenha;
    };
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const auto& fields = TNbtTextModel::Meta().Fields;
        for (size_t i = 0; i < fields.size(); ++i) {
            TNbtTextModel plain, text;
            for (auto* m : {&plain, &text}) {  // values that a fill which sets nothing leaves
                m->Fcodigo = 11;
                m->Fgrande = 12;
                m->Fvalor = 7.25;
                m->Fdata = 1.5;
                m->Fbaixa = 2.5;
                m->Fnome = "antes";
                m->Fativo = true;
            }
            // Turns the outcome into a text: empty when the fill went through, otherwise the
            // error's message. The two ways must agree on refusing a value and on the words they
            // use.
            auto failure = [](auto fill) {
                try {
                    fill();
                    return std::string();
                } catch (const std::exception& e) {
                    return std::string(e.what());
                }
            };
            const std::string plainFailure = failure([&] { TDAOFunctions::FillFieldAt(ds, plain, fields[i], static_cast<int>(i)); });
            const std::string textFailure = failure([&] { TDAOFunctions::FillFieldByText(ds, text, fields[i], static_cast<int>(i)); });
            EXPECT_EQ(plainFailure, textFailure) << fields[i].Name << " from row " << ds.RecNo();
            // Compared after a failure too, so a fill that threw must have left the same members
            // behind in both ways.
            EXPECT_TRUE(same(plain, text)) << fields[i].Name << " from row " << ds.RecNo() << ": "
                                           << DirectText(plain) << " against " << DirectText(text);
        }
    }
    // A whole row through the columns' indexes, fields without a column left as they are.
    TMemDataSet partial;
    TFieldDef nome, codigo;
    nome.Name = "NOME";
    codigo.Name = "CODIGO";
    // The columns are added in an order of their own and cover two fields only, so they must be
    // matched by name and not by position.
    partial.AddField(codigo);
    partial.AddField(nome);
    partial.AppendRow({TValue::Int(5), TValue::Text("Zé")});
    partial.First();
    TNbtTextModel m;
    m.Fvalor = 9;
    TDAOFunctions::FillRecord(m, partial);
    EXPECT_EQ(m.Fcodigo, 5);
    EXPECT_EQ(m.Fnome, "Zé");
    EXPECT_EQ(m.Fvalor, 9);
}

// A row written straight from its values is the text of the model FillRecord makes of it: for every kind
// of value into every kind of member, for members that no column fills and nulls that leave a member as a
// new model has it; a row with a value that goes into its member through its text is left to the model,
// with nothing of it written.
TEST(ModelFill, ARowWrittenFromItsValuesIsTheTextOfItsModel) {
    using platform::db::TFieldDef;
    using platform::db::TMemDataSet;
    const std::vector<TValue> values = ColumnValues();
    const auto& fields = TNbtTextModel::Meta().Fields;
    // The new model of the class, unlike a zeroed one, so that what a member keeps shows.
    auto fresh = [] {
        auto m = std::make_unique<TNbtTextModel>();
        m->Fgrande = 12;
        m->Fvalor = 7.25;
        m->Fdata = 45000.5;
        m->Fbaixa = 2.5;
        m->Fnome = "novo";
        m->Fativo = true;
        return m;
    };
    // The writer reads this one object for members that no column fills. The expected text comes
    // from a new model per row, because FillRecord changes the model it is given.
    const auto prototype = fresh();
    auto dataset = [&](const std::vector<std::string>& columns) {
        TMemDataSet ds;
        for (auto& c : columns) {
            TFieldDef def;
            def.Name = c;
            ds.AddField(def);
        }
        return ds;
    };
    std::vector<std::string> all;
    for (auto& f : fields) all.push_back(f.Column());
    // Rows of one value in every column, rows of values mixed from column to column, and rows of a query
    // that reads two of the columns.
    TMemDataSet uniform = dataset(all), mixed = dataset(all), partial = dataset({"NOME", "CODIGO"});
    for (auto& v : values) uniform.AppendRow(std::vector<TValue>(fields.size(), v));
    // Stepping by 7 gives neighbouring columns distant values: the first row takes entries 0, 7,
    // 14, 21 and so on. One row then mixes values that can be written directly with others that
    // cannot.
    for (size_t r = 0; r < values.size() * 3; ++r) {
        std::vector<TValue> row;
        for (size_t i = 0; i < fields.size(); ++i) row.push_back(values[(r + i * 7) % values.size()]);
        mixed.AppendRow(row);
    }
    // The columns are in another order than the fields, and the six fields they lack have to come
    // out as the prototype has them.
    for (size_t r = 0; r < values.size(); ++r) partial.AppendRow({values[r], values[(r + 5) % values.size()]});
    // Rows of values that each member takes without its text, and one of nulls.
    const std::vector<std::vector<TValue>> plain = {
        {TValue::Int(0), TValue::Int(-12), TValue::Int(2147483648LL), TValue::Int(kNoValue), TValue::Null()},
        {TValue::Int(INT64_MAX), TValue::Null(), TValue::Int(-1), TValue::Int(kNoValue)},
        {TValue::Float(3.25), TValue::Float(-0.0), TValue::Decimal(-1250, -2), TValue::Date(46024), TValue::Null(),
         TValue::Int(7), TValue::Float(1e300), TValue::Float(1e15)},
        {TValue::Date(46024), TValue::DateTime(46024.25), TValue::Time(0.5), TValue::Null(), TValue::Date(-693593),
         TValue::Float(0), TValue::Int(3)},
        {TValue::DateTime(0), TValue::Date(0), TValue::Null(), TValue::Decimal(7, 0), TValue::DateTime(46024.999988)},
        {TValue::Text("a"), TValue::Null(), TValue::Date(46024), TValue::Int(5), TValue::Bytes("\x01\x02"),
         TValue::Text("ação \"entre aspas\""), TValue::Float(2.5), TValue::Bool(true), TValue::DateTime(46024.25),
         TValue::Decimal(-1250, -2), TValue::Text("\xC3\x28 inválido")},
        {TValue::Bool(true), TValue::Bool(false), TValue::Null()},
        {TValue::Text("segredo"), TValue::Null()},
    };
    TMemDataSet plainRows = dataset(all);
    for (size_t r = 0; r < 60; ++r) {
        std::vector<TValue> row;
        // The lists above stand in the order of the model's fields, one list per field, so a field
        // added to the model needs a list here or this index runs past the end. Their lengths
        // differ, which keeps changing the combinations from row to row.
        for (size_t i = 0; i < fields.size(); ++i) row.push_back(plain[i][r % plain[i].size()]);
        plainRows.AppendRow(row);
    }
    plainRows.AppendRow(std::vector<TValue>(fields.size(), TValue::Null()));
    size_t direct = 0, byModel = 0;
    for (TMemDataSet* ds : {&plainRows, &uniform, &mixed, &partial}) {
        // The column positions are looked up once per data set and used for all its rows, by both
        // ways of writing.
        const std::vector<int> columns = TDAOFunctions::Columns(TNbtTextModel::Meta(), *ds);
        TLibRtti::TTextMemo memo;  // one for the rows of a list
        for (ds->First(); !ds->Eof(); ds->Next()) {
            std::string expected;
            bool filled = true;
            try {
                auto m = fresh();
                TDAOFunctions::FillRecord(*m, *ds, columns);
                TLibRtti::AppendObjectJson(expected, *m);
            } catch (const std::exception&) {
                // Some values cannot fill their member at all. That is expected here, and it only
                // means that the direct writer must not claim the row either.
                filled = false;
            }
            // The bracket stands for text already written before the row. It shows that a written
            // row is appended after it, and that a refused row leaves the text exactly as it was.
            std::string written = "[";
            if (TDAOFunctions::AppendRecordJson(written, *prototype, *ds, columns, memo)) {
                ++direct;
                // A row that was written directly must be one that the model accepts too;
                // otherwise the list would answer where the model reports an error.
                ASSERT_TRUE(filled) << "row " << ds->RecNo();
                ASSERT_EQ(written, "[" + expected) << "row " << ds->RecNo();
            } else {
                ++byModel;
                // These rows hold only values that go in without their text, so sending one of
                // them to the model means that the direct way was lost for a kind of value.
                EXPECT_NE(ds, &plainRows) << "row " << ds->RecNo() << " of plain values went to the model";
                EXPECT_EQ(written, "[") << "row " << ds->RecNo();
            }
        }
    }
    // The plain rows number 60 and one of nulls, so more than 61 means that other data sets were
    // written directly too. The count below makes sure that refusals happened as well.
    EXPECT_GT(direct, 61u);
    EXPECT_GT(byModel, 20u);
}
