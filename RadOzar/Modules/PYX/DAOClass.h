// TPYXDAO<TModel, TList>: the generic DAO of the HR product's modules (the framework's, unchanged), and
// TPYXDAOChecks, the class methods it carries: questions about the payroll tables and two updates.
//
// Each class method runs one statement on a database object of its own over the connection of the
// calling thread's framework state (TVarsPYX in the server), and frees it; a failure is raised as a
// std::runtime_error with the database's message. Missing rows are no failure: False, "" or 0.
// Numbers enter the statements as decimal integers and texts as quoted literals; the table, column and
// condition texts of ExistDependency come from the calling code, never from a request.
#pragma once

#include "RadOzar/CollectionsClass.h"
#include "RadOzar/Modules/DAOClass.h"

#include <cstdint>
#include <string>

// The payroll of a check: 0 the monthly payroll, 1 the 13th-salary payroll.
using TPYXTipoFolha = uint8_t;

class TPYXDAOChecks {
public:
    // Whether the payroll of ACompetencia's month was calculated (for one contract when AContratoID > 0);
    // False without a query for a date of 0 or less.
    static bool ExistCalculo(TPYXTipoFolha ATipoFolha, TDateTime ACompetencia, int32_t AContratoID);
    // For each pair (table -> "|key column|key value|form title|condition|add-where kind|"): the message
    // about the first dependent row found, "" when none.
    static std::string ExistDependency(const TExDict& ADependencyList);
    // The message when open accounting batches of this product exist for the payroll, "" when none.
    static std::string ExistLote(TDateTime ACompetencia, int32_t AContratoID, TPYXTipoFolha ATipoFolha, int32_t ATipo);
    // A condition selecting rows whose INICIO..TERMINO touches ADate's month; runs nothing.
    static std::string FilterByDate(TDateTime ADate);
    // The last moment of the latest month with payslips; 0 when none.
    static TDateTime GetDateFromLastHollerith();
    // The 13th-salary instalments of the year, and its last month paid; 0 when none.
    static int32_t LoadTotalParcelas13(int32_t AAno, int32_t AContratoID);
    static int32_t LoadUltimoRecebimento13(int32_t AAno, int32_t AContratoID);
    // Runs the vacation procedure for one contract (AContratoID > 0) or all; the contracts it reports.
    static int32_t UpdateFerias(TDateTime ACompetencia, int32_t AContratoID, bool AProcessAll);
    // Stores the 13th-salary payment choice of the year (and contract); True once the update ran.
    static bool UpdateFormaPagamento13(const std::string& AValor, int32_t AAno, int32_t AContratoID);

    // The statement texts of the checks above.
    static std::string ExistCalculoSQL(TPYXTipoFolha ATipoFolha, TDateTime ACompetencia, int32_t AContratoID);
    static std::string ExistLoteSQL(TDateTime ACompetencia, int32_t AContratoID, TPYXTipoFolha ATipoFolha, int32_t ATipo);
    static std::string Parcelas13SQL(bool ALastMonth, int32_t AAno, int32_t AContratoID);
    static std::string UpdateFeriasSQL(TDateTime ACompetencia, int32_t AContratoID, bool AProcessAll);
    static std::string UpdateFormaPagamento13SQL(const std::string& AValor, int32_t AAno, int32_t AContratoID);
};

template <class TModel, class TList>
class TPYXDAO : public TModulesDAO<TModel, TList>, public TPYXDAOChecks {
public:
    using TModulesDAO<TModel, TList>::TModulesDAO;
};
