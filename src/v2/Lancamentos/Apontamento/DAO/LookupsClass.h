// The time-entry lookups: each is one row of a table (its route, its model, the shape and text of its
// statement, the failure text of its route) served by one DAO, TApontamentoLookupDAO, which replaces only
// the list statement of the family's DAO. The family's list wraps that statement for paging, counts it and
// fills one model per row.
//
// Shapes of the statement, with the filter of the request's query keys (the model's JSON names):
//   wrapped: "SELECT * FROM ( inner ) WHERE filter" (the filter on the output columns), then the fixed order;
//   plain:   "inner WHERE filter", then the fixed order;
//   fixed:   "inner AND filter" (the inner statement has its own WHERE), then the fixed order.
// A request that asks for an order ("orderBy") replaces the fixed order; an order inside the inner
// statement stays and the requested one applies after it.
#pragma once

#include "Zedirivez/Horse/DAO/EntityDAO.h"

#include <string>
#include <vector>

enum class TLookupShape { Wrapped, Plain, Fixed };

struct TApontamentoLookup {
    const char* Route;             // under ".../lancamentos/apontamentos"
    const TModelMeta& (*Model)();
    TLookupShape Shape;
    const char* Inner;
    const char* FixedOrder;        // "" for none
    const char* Failure;           // the data text of the route's 400 answer
};

// Every lookup of the table, in the order of its routes.
const std::vector<TApontamentoLookup>& ApontamentoLookups();
const TApontamentoLookup* FindApontamentoLookup(const std::string& ARoute);

class TApontamentoLookupDAO : public TEntityDAO {
public:
    explicit TApontamentoLookupDAO(const TApontamentoLookup& ALookup)
        : TEntityDAO(ALookup.Model()), FLookup(&ALookup) {}

    std::string doGetSelectList() override;

    // The statement of a lookup for the given query keys (nullptr: none).
    static std::string Statement(const TApontamentoLookup& ALookup, const std::map<std::string, std::string>* AQuery);

private:
    const TApontamentoLookup* FLookup;
};
