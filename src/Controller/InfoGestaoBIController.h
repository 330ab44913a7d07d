// TInfoGestaoBIController: the payroll-expenses figure "api/v1/nimbrel/pyx/infogestao/gastospessoal".
// The route answers at once with the list computed last for the caller's database user and fiscal year
// (header "exercicio", a year from kFirstYear to kLastYear in any spelling the integer reader takes:
// "2024", "02024" and "+2024" are one list), {} before the first, and starts a refresh of that list unless
// one is running for it. The list is written while it is sent, from the stored tree itself. A missing header, or one that names no such year, is answered 400 and starts
// nothing. The refresh runs on the server's "infoGestao" worker pool, which the server's stop waits for;
// the lists and their "in process" marks live in the process-wide JSON store.
#pragma once

#include "Zedirivez/types/report.h"
#include "platform/web/HorseTypes.h"

#include <memory>
#include <optional>
#include <string>

class TInfoGestaoBIController {
public:
    static void Registry();
    static void doListGastosPessoal(horse::THorseRequest& req, horse::THorseResponse& res);

    // The answer for a stored list (an array), written while it is sent: the envelope's text of
    // TReturnDefault::getReturn(ARequest, true, list) with the list's elements kRowsPerPiece at a time.
    // The producer shares the list until written: a list stored in its place meanwhile changes nothing.
    static horse::TBodyProducer ListPieces(TRequestRef ARequest, std::shared_ptr<const nlohmann::ordered_json> AList);
    static constexpr size_t kRowsPerPiece = 256;

    // The store's keys of the list and of its mark for a user, entity and fiscal year.
    static std::string ListKey(const std::string& AUser, int AYear);
    static std::string ProcessKey(const std::string& AUser, int AYear);
    // The fiscal year of the header's text; nothing when it names none.
    static std::optional<int> Year(const std::string& AExercicio);
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;
    static constexpr const char* kPool = "infoGestao";
};
