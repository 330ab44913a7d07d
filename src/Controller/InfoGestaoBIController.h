// TInfoGestaoBIController: the payroll-expenses figure "api/v1/nimbrel/pyx/infogestao/gastospessoal".
// The route answers at once with the list computed last for the caller's database user, entity and fiscal
// year (header "exercicio"), {} before the first, and starts a refresh of that list unless one is running
// for it. The refresh runs on the server's "infoGestao" worker pool, which the server's stop waits for;
// the lists and their "in process" marks live in the process-wide JSON store.
#pragma once

#include "platform/web/HorseTypes.h"

#include <string>

class TInfoGestaoBIController {
public:
    static void Registry();
    static void doListGastosPessoal(horse::THorseRequest& req, horse::THorseResponse& res);

    // The store's keys of the list and of its mark for a user, entity and fiscal year.
    static std::string ListKey(const std::string& AUser, int AEntity, const std::string& AExercicio);
    static std::string ProcessKey(const std::string& AUser, int AEntity, const std::string& AExercicio);
    static constexpr const char* kPool = "infoGestao";
};
