// The mapping attributes of a framework model: on the class its table (TAttTable) and, once per key
// column in key order, its primary key (TAttPK); on a field a foreign key (TAttFK), the marks that keep a
// field out of the save statement (TAttFieldRelation, TAttNotFillAuto, TAttReadOnly) and the null rules
// of numbers (TAttNullID, TAttNullZero, TAttNullNegative, TAttNullIDZeroNegative). They carry data only;
// the framework DAO and the reflection utilities give them their meaning. A model declares them in its
// metadata table:
//   class TFooModel : public TModelBase {
//       NB_MODEL(TFooModel, NoTable().Attributes(TAttTable("FOO"), TAttPK("ID")))
//       NB_FIELD_ATT(int32_t, ID, NoFlags, TAttNullIDZeroNegative())
//       NB_MEMBER(std::unique_ptr<TBarModel>, BAR, TAttFieldRelation())
//   };
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/Horse/model/ModelReflection.h"

#include <string>
#include <utility>

class TAttTable : public TCustomAttribute {
public:
    explicit TAttTable(std::string ATableName) : FTableName(std::move(ATableName)) {}
    const std::string& TableName() const { return FTableName; }

private:
    std::string FTableName;
};

class TAttPK : public TCustomAttribute {
public:
    explicit TAttPK(std::string APKName) : FPKName(std::move(APKName)) {}
    const std::string& PKName() const { return FPKName; }

private:
    std::string FPKName;
};

class TAttFK : public TCustomAttribute {
public:
    TAttFK(std::string AFKName, std::string AFKColumn, std::string APKName, std::string APKColumn, TRules ARuleDelete,
           TRules ARuleUpdate)
        : FFKName(std::move(AFKName)), FFKColumn(std::move(AFKColumn)), FPKName(std::move(APKName)),
          FPKColumn(std::move(APKColumn)), FRuleDelete(ARuleDelete), FRuleUpdate(ARuleUpdate) {}
    const std::string& FKName() const { return FFKName; }
    const std::string& FKColumn() const { return FFKColumn; }
    const std::string& PKName() const { return FPKName; }
    const std::string& PKColumn() const { return FPKColumn; }
    TRules RuleDelete() const { return FRuleDelete; }
    TRules RuleUpdate() const { return FRuleUpdate; }

private:
    std::string FFKName, FFKColumn, FPKName, FPKColumn;
    TRules FRuleDelete, FRuleUpdate;
};

// The field holds a related object, not a column.
class TAttFieldRelation : public TCustomAttribute {};
// A bookkeeping field, not a column.
class TAttNotFillAuto : public TCustomAttribute {};
// A column loaded like any other but never saved.
class TAttReadOnly : public TCustomAttribute {};
// Null rules of integer and floating fields.
class TAttNullID : public TCustomAttribute {};
class TAttNullZero : public TCustomAttribute {};
class TAttNullNegative : public TCustomAttribute {};
class TAttNullIDZeroNegative : public TCustomAttribute {};
