// The framework's generic data-access object. TRadOzarDAO<TModel, TList> maps a framework model class
// (TRadOzarModel) onto one Firebird table purely from its metadata table: the class attribute TAttTable
// names the table, one TAttPK per key column in key order names the key, and every private scalar field
// "F" + column is a column. It loads one row or a list of rows into new models, navigates by key, saves
// with one EXECUTE BLOCK (UPDATE OR INSERT ... MATCHING ... RETURNING the key, which is written back into
// the model), deletes, and converts models to and from datasets and JSON.
//
// Statement texts: table, column, key and MATCHING names come from the model's declarations; conditions
// and orders (AWhere, AOrderBy, ASQL) are SQL written by the calling code, never text of a request; every
// value of a model enters a statement only as a literal of TRadOzarStrings::FormatFieldStr.
//
// Failures: every load, save, delete and execute raises a plain std::runtime_error with the message of
// what failed. A statement runs only while a framework state (TVariables) is published for the thread;
// without one the operation fails before anything runs. When a save's statement fails and the state's
// station flag IsCPUOrvane is on, the statement (secrets masked) is written, readable by the owner only,
// to "Erro-DAO-Save-" + table + "-ddmmyyyy-hhnnss.err" in the "log" folder of the config folder.
//
// Ownership: every model or list that a load answers is new and belongs to the caller. Transactions
// belong to the caller too: the DAO never starts, commits or rolls back on its own. One thread at a time.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "RadOzar/DatabaseClass.h"
#include "RadOzar/MVCInterfacesClass.h"
#include "RadOzar/ModelClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// An optional extra condition that the DAO appends to its generated SELECTs.
class TFilterPattern {
public:
    bool Active = false;
    std::string Where;  // an SQL condition without the word WHERE
};

class TLib : public TRadOzarLibrary {
public:
    // The table structure of a model class: its first TAttTable's name, the TAttPK names joined by ","
    // and the same list with each key's SQL type. Raises "TableStructure para tabela/classe (T) não
    // implementada." without TAttTable and "Tipo de chave primária não implementado!" for a key field of
    // a type other than string, Integer or Int64.
    static TSystemTableStructure TableStructure(const TModelMeta& AClass);
    template <class T>
    static TSystemTableStructure TableStructure() {
        return TableStructure(T::Meta());
    }
    // Writes a database value into the object's property of that name (trimmed): validated first against
    // AValidTypes when that is not empty, Null written only with AWriteNull, converted by the property's
    // kind (a text that is no number is 0). A missing property or a value that fails validation is ignored.
    static void SetPropertyFromVariant(TMetaObject& AObject, const std::string& APropertyName, const TVariant& AValue,
                                       const TValidTypes& AValidTypes, const TArrayVariant& AValidValues,
                                       bool AWriteNull);
};

// The part of the DAO that does not depend on the model's C++ type: statements, running them, filling
// and converting. The controller reaches every DAO through it.
class TRadOzarDAOBase : public TMetaObject, public IDAO {
public:
    explicit TRadOzarDAOBase(const TModelMeta& AModelClass);
    ~TRadOzarDAOBase() override;
    TRadOzarDAOBase(const TRadOzarDAOBase&) = delete;
    TRadOzarDAOBase& operator=(const TRadOzarDAOBase&) = delete;

    void Initialize(IConnectionPtr AConnection) override;
    void Finalize() override;

    TRadOzarDatabase& Database();
    IConnectionPtr Connection();
    void SetConnection(IConnectionPtr AConnection);
    TFilterPattern& FilterPattern();
    const TModelMeta& ModelClass() const { return FModelClass; }
    TSystemTableStructure TableStructure() const { return TLib::TableStructure(FModelClass); }

    // ---- statement texts ----
    // The generated SELECT: "SELECT [FIRST 1 ]* FROM table", the condition, the active filter pattern, the order.
    std::string SelectSQL(bool AFirstOnly, const std::string& AWhere, const std::string& AOrderBy) const;
    // The column names and the value literals of a model, each joined by ", ".
    std::string ColumnNames(const TMetaObject& ARecord) const;
    std::string ColumnValues(const TMetaObject& ARecord) const;
    // The save statement of a model (AMatching empty: the key columns).
    std::string SaveSQL(const TMetaObject& ARecord, const std::string& AMatching) const;
    // Whether a column of the model's saved columns enters the save statement; a DAO leaves out a column
    // that its saves must not write (the stored file of a document, written by its own operations).
    virtual bool SavesColumn(const TFieldMeta& /*AField*/) const { return true; }

    // ---- commands ----
    virtual bool ExecuteSQL(const std::string& ASQL);
    // Raises OnBeforeSave, runs the save statement and writes the key columns returned into the model.
    bool Save(TMetaObject& ARecord, const std::string& AMatching) override;
    // Save of each item in order; the first failure stops the loop.
    virtual bool SaveList(TObjectList& ARecord, const std::string& AMatching);
    bool Delete(int32_t AID) override;
    virtual bool DeleteByWhere(const std::string& AWhere);

    // ---- loads for generic callers (the typed DAO answers them with its own loads) ----
    virtual std::unique_ptr<TMetaObject> LoadSQLObject(const std::string& ASQL) = 0;
    virtual std::unique_ptr<TMetaObject> LoadByWhereObject(const std::string& AWhere, const std::string& AOrderBy) = 0;
    virtual std::unique_ptr<TObjectList> LoadListByWhereObject(const std::string& AWhere, const std::string& AOrderBy) = 0;
    virtual std::unique_ptr<TObjectList> LoadListSQLObject(const std::string& ASQL) = 0;
    virtual std::unique_ptr<TMetaObject> LoadFirstObject() = 0;
    virtual std::unique_ptr<TMetaObject> LoadLastObject() = 0;
    virtual std::unique_ptr<TMetaObject> LoadNextObject(int32_t AID) = 0;
    virtual std::unique_ptr<TMetaObject> LoadPriorObject(int32_t AID) = 0;

    // ---- filling and conversion ----
    // The dataset's current row into the model (every field whose column the row has: private fields by
    // column, others by their full name; CR and LF of texts become the two characters "\r" and "\n"),
    // then the model's OnAfterFill.
    virtual void FillRecord(TMetaObject& ARecord, const TMemDataSet& AClientDataSet);
    // The model into the dataset's current row (Null for a TAttNullIDZeroNegative field at 0 or below).
    virtual void FillClientDataSet(TMemDataSet& AClientDataSet, const TMetaObject& ARecord);
    virtual nlohmann::ordered_json FillJSONObjectFromClientDataSet(const TMemDataSet& AClientDataSet);
    virtual nlohmann::ordered_json FillJSONObjectFromModelObject(const TMetaObject& ARecord);
    // The model in the marshaller's form {"type": qualified class, "id": 1, "fields": {...}}; null for none.
    virtual nlohmann::ordered_json ModelToJSON(const TMetaObject* ARecord);
    // A new object from that form; nullptr for JSON null.
    virtual std::unique_ptr<TMetaObject> JSONToModel(const nlohmann::ordered_json& AJSON);
    // A new empty dataset with one field per model field.
    std::unique_ptr<TMemDataSet> CreateClientDataSetFromModel(const TMetaObject& AModel);

    void TransactionStart();
    void TransactionCommit();
    void TransactionRollback();

    // The key condition "PK <op> id" of the model's table.
    std::string KeyCondition(const char* AOperator, int32_t AID) const;
    std::string KeyOrder(bool ADescending) const;

protected:
    // Runs a query through the database object and answers its rows (the framework state required).
    TMemDataSet& OpenSQL(const std::string& ASQL);
    // The same with the text's ":NAME" markers bound to values.
    TMemDataSet& OpenSQL(const std::string& ASQL, const std::vector<std::pair<std::string, TValue>>& AParams);
    // The column index of each field of the class in the dataset (-1: none), in AllFields order.
    static std::vector<int> FieldColumns(const TModelMeta& AClass, const TMemDataSet& AClientDataSet);
    // Blob members (TBlobField references) receive this DAO's field object of their column.
    void FillMapped(TMetaObject& ARecord, const TMemDataSet& AClientDataSet, const std::vector<int>& AColumns);
    static void AfterFill(TMetaObject& ARecord);
    static void CallClearLists(TMetaObject& ARecord);
    [[noreturn]] static void Reraise(const std::exception& AError);

private:
    void DumpFailedSave(const TMetaObject& ARecord, const std::string& AMatching) const;
    // The field object of a dataset's column that blob members refer to; made once, kept while the DAO lives.
    TBlobField* BlobFieldOf(const TMemDataSet& AClientDataSet, int AColumn);

    std::vector<std::unique_ptr<TBlobField>> FBlobFields;

    const TModelMeta& FModelClass;
    std::unique_ptr<TRadOzarDatabase> FDatabase;
    std::unique_ptr<TFilterPattern> FFilterPattern;
    IConnectionPtr FConnection;
};

template <class TModel, class TList>
class TRadOzarDAO : public TRadOzarDAOBase {
    static_assert(std::is_base_of_v<TRadOzarModel, TModel>, "the model of a framework DAO is a TRadOzarModel");
    static_assert(std::is_base_of_v<TObjectList, TList>, "the list of a framework DAO is an object list");

public:
    explicit TRadOzarDAO(IConnectionPtr AConnection = nullptr) : TRadOzarDAOBase(TModel::Meta()) {
        Initialize(std::move(AConnection));
    }

    static const TModelMeta& Meta() {
        static const TModelMeta meta = [] {
            TModelMeta m = TModelMeta::NoTable().Unit("RadOzar.DAOClass");
            m.ClassName = "TRadOzarDAO<" + TModel::Meta().ClassName + ">";
            m.NewObject = []() -> std::unique_ptr<TMetaObject> { return std::make_unique<TRadOzarDAO>(); };
            return m;
        }();
        return meta;
    }
    const TModelMeta& GetMeta() const override { return Meta(); }

    virtual std::unique_ptr<TModel> Load(int32_t AID) { return LoadByWhere(KeyCondition(" = ", AID), ""); }
    virtual std::unique_ptr<TModel> LoadSQL(const std::string& ASQL) { return LoadSQL(ASQL, {}); }
    // The first row of a query whose ":NAME" markers are bound to the values given.
    std::unique_ptr<TModel> LoadSQL(const std::string& ASQL, const std::vector<std::pair<std::string, TValue>>& AParams) {
        try {
            TMemDataSet& ds = AParams.empty() ? OpenSQL(ASQL) : OpenSQL(ASQL, AParams);
            if (ds.IsEmpty()) return nullptr;
            auto model = std::make_unique<TModel>();
            ds.First();
            FillRecord(*model, ds);
            CallClearLists(*model);
            return model;
        } catch (const std::exception& e) {
            Reraise(e);
        }
    }
    virtual std::unique_ptr<TModel> LoadByWhere(const std::string& AWhere, const std::string& AOrderBy) {
        return LoadSQL(SelectSQLOf(true, AWhere, AOrderBy));
    }
    // A list of every row, or nullptr (never an empty list) when there is none.
    virtual std::unique_ptr<TList> LoadListByWhere(const std::string& AWhere, const std::string& AOrderBy) {
        return LoadListSQL(SelectSQLOf(false, AWhere, AOrderBy));
    }
    virtual std::unique_ptr<TList> LoadListSQL(const std::string& ASQL) {
        try {
            TMemDataSet& ds = OpenSQL(ASQL);
            if (ds.IsEmpty()) return nullptr;
            auto list = std::make_unique<TList>();
            if constexpr (requires { list->New(); }) {
                const std::vector<int> columns = FieldColumns(TModel::Meta(), ds);
                for (ds.First(); !ds.Eof(); ds.Next()) {
                    TModel& model = *list->New();
                    if (&model.GetMeta() == &TModel::Meta()) {
                        FillMapped(model, ds, columns);
                        AfterFill(model);
                    } else {
                        FillRecord(model, ds);
                    }
                }
            }
            return list;
        } catch (const std::exception& e) {
            Reraise(e);
        }
    }
    virtual std::unique_ptr<TModel> LoadFirst() { return LoadByWhere("", KeyOrderOf(false)); }
    virtual std::unique_ptr<TModel> LoadNext(int32_t AID) { return LoadByWhere(KeyCondition(" > ", AID), KeyOrder(false)); }
    virtual std::unique_ptr<TModel> LoadPrior(int32_t AID) { return LoadByWhere(KeyCondition(" < ", AID), KeyOrder(true)); }
    virtual std::unique_ptr<TModel> LoadLast() { return LoadByWhere("", KeyOrderOf(true)); }

    std::unique_ptr<TMetaObject> LoadObject(int32_t AID) override { return Load(AID); }
    std::unique_ptr<TMetaObject> LoadSQLObject(const std::string& ASQL) override { return LoadSQL(ASQL); }
    std::unique_ptr<TMetaObject> LoadByWhereObject(const std::string& AWhere, const std::string& AOrderBy) override {
        return LoadByWhere(AWhere, AOrderBy);
    }
    std::unique_ptr<TObjectList> LoadListByWhereObject(const std::string& AWhere, const std::string& AOrderBy) override {
        return LoadListByWhere(AWhere, AOrderBy);
    }
    std::unique_ptr<TObjectList> LoadListSQLObject(const std::string& ASQL) override { return LoadListSQL(ASQL); }
    std::unique_ptr<TMetaObject> LoadFirstObject() override { return LoadFirst(); }
    std::unique_ptr<TMetaObject> LoadLastObject() override { return LoadLast(); }
    std::unique_ptr<TMetaObject> LoadNextObject(int32_t AID) override { return LoadNext(AID); }
    std::unique_ptr<TMetaObject> LoadPriorObject(int32_t AID) override { return LoadPrior(AID); }

private:
    // The table structure's errors come as plain errors too.
    std::string SelectSQLOf(bool AFirstOnly, const std::string& AWhere, const std::string& AOrderBy) const {
        try {
            return SelectSQL(AFirstOnly, AWhere, AOrderBy);
        } catch (const std::exception& e) {
            Reraise(e);
        }
    }
    std::string KeyOrderOf(bool ADescending) const {
        try {
            return KeyOrder(ADescending);
        } catch (const std::exception& e) {
            Reraise(e);
        }
    }
};
