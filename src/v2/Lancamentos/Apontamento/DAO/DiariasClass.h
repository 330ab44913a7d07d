// The daily allowances beside the time entries.
//
// doList: the allowances recorded in the accounting system, read by a statement of this server's making
// that the accounting server (system 1 of the product family) runs on its SQL execute endpoint as a
// read-only query: POST "/api/v1/nimbrel/execute" {"command": Base64 of the statement}, header "type"
// "edtopen", 10 seconds at most. The request's query keys filter by the model's JSON names, always with
// Firebird 3 rules, and enter the statement only as the filter language's literals; "AllowCustomField" is
// refused. Paging is done by the accounting server (first/skip and the window count in the statement).
//
// Where the accounting server is: TLibCallHorse::makeParams for system 1 (any entity). A "server" header of
// the request must name the server code of one of its rows (the row used, and the header passed on);
// without it the first row is used and no "server" header goes out; "sistema" goes out only to the gateway.
// No row, or a server code of none, is refused before anything is sent.
//
// doListComplementar: the payroll side, from this server's database: every earnings line of the payroll
// year (route parameter "ano") in the payroll types marked as daily-allowance payrolls.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "Zedirivez/Constants/constantsClass.h"
#include "src/v2/Lancamentos/Apontamento/Model/LookupsClass.h"

#include <nlohmann/json.hpp>

#include <optional>

using TApontamentoDiariasArrayListClass = TModelList<TApontamentoDiariasModelClass>;

class TApontamentoDiariasDAOClass : public TBaseDAO<TApontamentoDiariasModelClass, TApontamentoDiariasArrayListClass> {
public:
    std::string doGetSelectList() override;
    bool doList(TModelListBase& AList) override;
    using TBaseDAO::doList;
    // The rows as a JSON array; nullopt when there are none.
    std::optional<nlohmann::ordered_json> doListComplementar();

    // The request to the accounting server's execute endpoint for a statement; raises when no accounting
    // server is known or the request's "server" header names none of them.
    static TRecSendRequest AccountingRequest(TRequestRef ARequest, IConnection& AConnection, const std::string& ASql);
};
