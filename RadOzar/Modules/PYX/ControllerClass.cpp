/*
 * Forwards payroll checks to TPYXDAOChecks without keeping any state. The checks on the thirteenth
 * salary work by year, so their date is first cut down to its year; the others receive the full
 * date.
 */
#include "RadOzar/Modules/PYX/ControllerClass.h"

#include "platform/text/BrFormat.h"

namespace {

// DecodeDateTime fills all seven parts at once; the six besides the year are dropped.
int32_t YearOf(TDateTime ADate) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(ADate, y, m, d, h, n, s, z);
    return y;
}

}  // namespace

bool TPYXController::ExistCalculo(TPYXTipoFolha ATipoFolha, TDateTime ACompetencia, int32_t AContratoID) {
    return TPYXDAOChecks::ExistCalculo(ATipoFolha, ACompetencia, AContratoID);
}

std::string TPYXController::ExistDependency(const TExDict& ADependencyList) {
    return TPYXDAOChecks::ExistDependency(ADependencyList);
}

std::string TPYXController::ExistLote(TDateTime ACompetencia, int32_t AContratoID, TPYXTipoFolha ATipoFolha,
                                      int32_t ATipo) {
    return TPYXDAOChecks::ExistLote(ACompetencia, AContratoID, ATipoFolha, ATipo);
}

int32_t TPYXController::LoadTotalParcelas13(TDateTime ACompetencia, int32_t AContratoID) {
    // Any date within 2024 asks the same question, as only 2024 is passed on.
    return TPYXDAOChecks::LoadTotalParcelas13(YearOf(ACompetencia), AContratoID);
}

int32_t TPYXController::LoadUltimoRecebimento13(TDateTime ACompetencia, int32_t AContratoID) {
    return TPYXDAOChecks::LoadUltimoRecebimento13(YearOf(ACompetencia), AContratoID);
}

// ACompetencia goes on uncut here, so its month and day reach the check.
int32_t TPYXController::UpdateFerias(TDateTime ACompetencia, int32_t AContratoID, bool AProcessAll) {
    return TPYXDAOChecks::UpdateFerias(ACompetencia, AContratoID, AProcessAll);
}

bool TPYXController::UpdateFormaPagamento13(const std::string& AValor, TDateTime ACompetencia, int32_t AContratoID) {
    // The update is addressed by year and contract; the month of ACompetencia has no influence.
    return TPYXDAOChecks::UpdateFormaPagamento13(AValor, YearOf(ACompetencia), AContratoID);
}
