// What the test database's catalogue says a column or a procedure's parameter holds, and the kinds a model's
// field can hold: the schema of db/ checked against the declarations that read it.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/interfaces/connection.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// What a column holds, by its catalogue type or by the type of a statement's output column.
enum class TColumnKind { Integer, Decimal, Text, Date, Time, Timestamp, Boolean, Other };
const char* KindName(TColumnKind AKind);
// RDB$FIELDS.RDB$FIELD_TYPE, with its scale and sub type.
TColumnKind CatalogKind(int AType, int AScale, int ASubType);
TColumnKind OutputKind(platform::db::TFieldType AType);
// The column kinds a field reads and writes, by its member and sub type.
std::set<TColumnKind> Holds(const TFieldMeta& AField);

struct TColumn {
    TColumnKind Kind = TColumnKind::Other;
    bool NotNull = false;
};
// The columns of a relation from RDB$RELATION_FIELDS (upper-case names); empty when there is no such relation.
std::map<std::string, TColumn> CatalogColumns(IConnection& ADb, const std::string& ARelation);

// The parameters of a selectable procedure from RDB$PROCEDURE_PARAMETERS: its inputs in their order (whether
// each has a default), its outputs by name (upper case). Exists is false when the procedure has none (no such
// procedure).
struct TProcedureInput {
    std::string Name;
    TColumnKind Kind = TColumnKind::Other;
    bool Default = false;
};
struct TProcedureParameters {
    bool Exists = false;
    std::vector<TProcedureInput> Inputs;
    std::map<std::string, TColumnKind> Outputs;
};
TProcedureParameters ProcedureParameters(IConnection& ADb, const std::string& AProcedure);

}  // namespace testing_support
