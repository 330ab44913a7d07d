// TRelController: the payroll report routes under "api/v1/nimbrel/PYX/rel": the annual income statement,
// the service-time count, the payslip (whole, header, lines), its verification code and the employee data
// the portal shows beside a payslip.
//
// Every route works on the administrator connection. A portal token (TPortalSubject) reaches only its own
// employee's reports: the employee in the path, or the employee of the contract in the path or body, must
// be the token's; any other answers 401 before anything is read.
//
// The income statement of 2025 on reads the employee from the saved filter of tag 274 of the connection's
// user, which is the same administrator user for every caller: from writing that filter (its delete and
// insert in one transaction) to the end of the statement's read, one income statement runs at a time.
#pragma once

#include "platform/web/HorseTypes.h"

class TRelController {
public:
    static void Registry();
    // The routes' entries in the API document (called by Registry).
    static void registerSwagger();

    static void getCedulaC(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getTimeCount(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getHolerith(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getHolerithHeader(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getHolerithDetail(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getVerificationCode(horse::THorseRequest& req, horse::THorseResponse& res);
    static void getEmployeData(horse::THorseRequest& req, horse::THorseResponse& res);

    // Called by getCedulaC between writing its filter row and reading the statement (tests widen that
    // window with it); nothing by default.
    static inline void (*OnCedulaCFilterWritten)() = nullptr;
};
