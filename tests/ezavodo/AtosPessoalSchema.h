// A personnel-acts query against its procedure in the test database: the procedure takes the unit, the window
// and one input per further argument, of the kinds bound to them (an input after those has a default), and
// gives every column the SELECT reads, with a type that the field it fills holds (a select-only column: any),
// and every column its ORDER BY names (gtest failures naming the procedure).
#pragma once

#include "platform/text/TextUtil.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "tests/fakes/CatalogColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace atospessoal_schema {

using testing_support::TColumnKind;

// The kinds an input may have for a value bound as it is (none: any).
inline std::set<TColumnKind> InputKinds(const TAtosPessoalArg& AArg) {
    switch (AArg.Kind) {
        case TAtosPessoalArg::TKind::Text:
        case TAtosPessoalArg::TKind::Movement: return {TColumnKind::Text};
        case TAtosPessoalArg::TKind::Computed: return {};
        default: return {TColumnKind::Integer};
    }
}

inline const TFieldMeta* FieldOfColumn(const TModelMeta& AModel, const std::string& AColumn) {
    for (const auto& f : AModel.Fields)
        if (platform::text::Upper(f.Column()) == AColumn) return &f;
    return nullptr;
}

// Whether the query declares the column it reads as select-only.
inline bool SelectOnly(const TAtosPessoalQuery& AQuery, const std::string& AText) {
    return std::any_of(AQuery.Columns.begin(), AQuery.Columns.end(),
                       [&](const TAtosPessoalColumn& c) { return !c.Held && c.Name && AText == c.Name; });
}

// The query and its children's, each once.
inline void Queries(const TAtosPessoalQuery& AQuery, std::vector<const TAtosPessoalQuery*>& AOut) {
    if (std::find(AOut.begin(), AOut.end(), &AQuery) != AOut.end()) return;
    AOut.push_back(&AQuery);
    for (const auto& child : AQuery.Children) Queries(child.Query(), AOut);
}

inline void CheckQuery(IConnection& ADb, const TAtosPessoalQuery& AQuery) {
    SCOPED_TRACE(AQuery.Procedure);
    const auto params = testing_support::ProcedureParameters(ADb, AQuery.Procedure);
    ASSERT_TRUE(params.Exists) << "no such procedure";
    // The unit, the window, then the further arguments.
    std::vector<std::set<TColumnKind>> inputs = {
        {TColumnKind::Text}, {TColumnKind::Date, TColumnKind::Timestamp}, {TColumnKind::Date, TColumnKind::Timestamp}};
    for (const auto& a : AQuery.Args) inputs.push_back(InputKinds(a));
    ASSERT_LE(inputs.size(), params.Inputs.size()) << "more arguments than inputs";
    for (size_t i = 0; i < params.Inputs.size(); ++i) {
        const auto& input = params.Inputs[i];
        if (i >= inputs.size()) {
            EXPECT_TRUE(input.Default) << "input " << input.Name << " is given no value and has no default";
            continue;
        }
        EXPECT_TRUE(inputs[i].empty() || inputs[i].count(input.Kind))
            << "input " << i + 1 << " " << input.Name << " is " << testing_support::KindName(input.Kind);
    }
    for (const std::string& text : TAtosPessoalFamilyDAO::ColumnsRead(AQuery)) {
        // "CODIGO AS RUBRICAS_COD": the output CODIGO fills the field of RUBRICAS_COD.
        const std::string column = TAtosPessoalFamilyDAO::ColumnName(text);
        const std::string source = text.substr(0, text.find(' '));
        auto out = params.Outputs.find(source);
        if (out == params.Outputs.end()) {
            ADD_FAILURE() << source << " is no output";
            continue;
        }
        // A column declared select-only is an output that no field holds.
        if (SelectOnly(AQuery, text)) continue;
        const TFieldMeta* field = FieldOfColumn(AQuery.Model(), column);
        ASSERT_NE(field, nullptr) << column;  // the start-up check refuses a column without its field
        // A column read a second time under another name is converted: a text code that is a whole number is
        // also the integer of its control row.
        // A payload's date (NB_FIELD_DATE) is a text that the procedure delivers as eZavodo takes it.
        auto holds = field->Kind == TFieldKind::String ? std::set<TColumnKind>{TColumnKind::Text}
                                                       : testing_support::Holds(*field);
        if (source != column && field->IsInteger()) holds.insert(TColumnKind::Text);
        EXPECT_TRUE(holds.count(out->second)) << column << " is " << testing_support::KindName(out->second);
    }
    const std::string order = AQuery.OrderBy ? AQuery.OrderBy : "";
    const std::regex named(R"(SEL\.([A-Z0-9_$]+))");
    for (auto it = std::sregex_iterator(order.begin(), order.end(), named); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(params.Outputs.count((*it)[1])) << "ORDER BY " << (*it)[1] << ": no output";
}

}  // namespace atospessoal_schema
