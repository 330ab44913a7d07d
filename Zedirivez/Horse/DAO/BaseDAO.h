// TBaseDAO<TModel, TList>: a model's SQL run on the request's own connection: the paged, counted list, the
// save (its RETURNING row copied back into the model) and the delete by the request's query keys.
//
// A DAO lives for one operation of one request. It is bound to a model (its own when none is given), the
// connection and the request object (a live request or a snapshot), whose query keys become the model's
// filter and whose headers carry the paging.
#pragma once

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/interfaces/connection.h"
#include "platform/RethrowWithMessage.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

template <class TModel, class TList>
class TBaseDAO {
public:
    virtual ~TBaseDAO() = default;

    void setObjectcs(TModel* AModel, IConnectionPtr Aconnection, TRequestRef Areq) {
        // Without a model of the caller's, the DAO owns one.
        FOwnedModel = AModel ? nullptr : std::make_unique<TModel>();
        Fmodel = AModel ? AModel : FOwnedModel.get();
        setObjectcs(std::move(Aconnection), Areq);
    }

    void setObjectcs(IConnectionPtr Aconnection, TRequestRef Areq) {
        Fconnection = std::move(Aconnection);
        FRequest = Areq;
        if (!Fmodel) return;
        if (Areq.IsLive()) Fmodel->SetQueryFilter(&Areq.live->Query().Dictionary());
        else if (Areq.IsSnapshot()) Fmodel->SetQueryFilter(&Areq.snapshot->query);
        Fmodel->SetHashCode(Areq);
    }

    TRequestRef getHashCode() const { return FRequest; }
    TModel* getModel() const { return Fmodel; }
    IConnection& Connection() const { return *Fconnection; }

    virtual std::string doGetSelectList() { return Fmodel->getSelect(""); }
    std::string doGetSelectSave() { return Fmodel->getDDLSave("", ""); }
    std::string doGetSelectDelete() {
        std::string where = TLibFunctionsDatabase::getFilter(Fmodel->GetMeta(), QueryKeys(), false);
        return Fmodel->getDDLDelete(where);
    }

    virtual std::unique_ptr<TList> doList() { return ExecuteList(true); }
    std::unique_ptr<TList> doSimpleList(bool AForceCTR) { return ExecuteList(AForceCTR); }

    virtual TModel* doSave() {
        std::string statement;
        try {
            statement = doGetSelectSave();
            auto ds = Fconnection->GetDataSet(statement, true);
            auto& rows = ds->DataSet();
            if (!rows.IsEmpty()) {
                rows.First();
                TDAOFunctions::FillRecord(*Fmodel, rows);
            }
            return Fmodel;
        } catch (const std::exception& e) {
            platform::RethrowWithMessage<platform::db::EDatabaseError>(std::string(e.what()) + ", " +
                                                                       RedactStatement(statement));
        }
    }

    virtual bool doDelete() {
        std::string statement = doGetSelectDelete();
        return Fconnection->ExecuteSql(statement) > 0;
    }

protected:
    const std::map<std::string, std::string>* QueryKeys() const {
        if (FRequest.IsLive()) return &FRequest.live->Query().Dictionary();
        if (FRequest.IsSnapshot()) return &FRequest.snapshot->query;
        return nullptr;
    }

    // The statement as it may be shown and logged: values of write-only and secret columns are '***'.
    std::string RedactStatement(const std::string& statement) const {
        std::vector<std::string> secret;
        for (auto& f : Fmodel->GetMeta().Fields)
            if (f.WriteOnly) secret.push_back(f.Column());
        return TSqlText::Redact(statement, secret);
    }

    std::unique_ptr<TList> ExecuteList(bool paged) {
        const std::string select = doGetSelectList();
        const std::string statement =
            paged ? " SELECT " + TLibFunctionsDatabase::getpaginateHeader(FRequest, true, false) + " TMP.* FROM (" + select +
                        ") TMP "
                  : select;
        auto ds = Fconnection->GetDataSet(statement, true);
        auto& rows = ds->DataSet();
        if (rows.IsEmpty()) return nullptr;
        rows.First();
        if (paged) {
            int count = rows.FindField("QTD_REGISTROS");
            if (count >= 0) TLibFunctionsDatabase::getpaginateCount(FRequest, rows.Fields(count).AsInteger());
            else TLibFunctionsDatabase::getpaginateCount(FRequest, *Fconnection, "*", select, "");
        }
        auto list = std::make_unique<TList>();
        list->setModelArray(TDAOFunctions::FillArray<TModel>(rows));
        return list;
    }

    IConnectionPtr Fconnection;
    TRequestRef FRequest;
    TModel* Fmodel = nullptr;
    std::unique_ptr<TModel> FOwnedModel;
};
