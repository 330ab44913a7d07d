// How the planning and general-service routes reach eZavodo: the eZavodo client hands in its exchange
// (login and key, base address, time-outs, renewal on 401, error texts, the local record of an accepted
// submission) and its checked reader of repository documents when it registers its route group. Until it
// does, every call fails with "Cliente do e-Zavodo não disponível".
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

struct TEzavodoContext;

struct TEzavodoExchange {
    // A call: whom it acts for (the route's context, TEzavodoUnits::Of), the request its audit record describes,
    // what it sends, and whether its body may be logged.
    using TSend = std::function<nlohmann::ordered_json(const TEzavodoContext&, TRequestRef, TRecSendRequest, bool)>;
    // A send whose answer is an accepted record: the result list as JSON ({"modelArray": [result]}).
    static inline TSend SendRecord;
    // Any other call: eZavodo's answer object of a 200 or 201.
    static inline TSend SendJson;
    // The Base64 contents of a document of the product's repository (a name that leaves it is refused).
    static inline std::function<std::string(const std::string&)> ReadDocument;

    // One of the above, or the failure of a call made before the client handed it in.
    template <class TFunction>
    static const TFunction& Require(const TFunction& AFunction) {
        if (!AFunction) throw std::runtime_error("Cliente do e-Zavodo não disponível");
        return AFunction;
    }
};
