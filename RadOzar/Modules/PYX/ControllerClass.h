// TPYXController: the HR product's controller base, with the payroll checks of TPYXDAOChecks as class
// methods of its own (the year of ACompetencia where the check takes a year).
#pragma once

#include "RadOzar/Modules/ControllerClass.h"
#include "RadOzar/Modules/PYX/DAOClass.h"

class TPYXController : public TModulesController {
public:
    using TModulesController::TModulesController;

    static bool ExistCalculo(TPYXTipoFolha ATipoFolha, TDateTime ACompetencia, int32_t AContratoID);
    static std::string ExistDependency(const TExDict& ADependencyList);
    static std::string ExistLote(TDateTime ACompetencia, int32_t AContratoID, TPYXTipoFolha ATipoFolha, int32_t ATipo);
    static int32_t LoadTotalParcelas13(TDateTime ACompetencia, int32_t AContratoID);
    static int32_t LoadUltimoRecebimento13(TDateTime ACompetencia, int32_t AContratoID);
    static int32_t UpdateFerias(TDateTime ACompetencia, int32_t AContratoID, bool AProcessAll);
    static bool UpdateFormaPagamento13(const std::string& AValor, TDateTime ACompetencia, int32_t AContratoID);
};
