/*
 * Describes the query for the vacancy tables, with two hooks. VacancyTables looks at the whole set
 * of rows and logs when there is more than one; VacancyTotals works on one table and derives its
 * three totals from the lines in its child array, so those lines must be read first.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/QuadroVagasEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/QuadroVagasDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/QuadroVagasEnviarDTOClass.h"

NB_ATOSPESSOAL_DECLARE(QuadroVagasEnviarDTO)

namespace {

// Maps the no-value marker to 0, so that it is not added to a sum as if it were a quantity.
int32_t VacancyQuantity(int32_t AValue) { return AValue == kNoValue ? 0 : AValue; }

// Starts from zero, so running it again gives the same totals and a table without lines gets 0.
// Lines of 5, no value and 3 give 8.
void VacancyTotals(TModelBase& ARow) {
    auto& table = static_cast<TQuadroVagasEnviarDTO_Model&>(ARow);
    table.FquantidadeFixadaLei = 0;
    table.FquantidadeVagasVacancia = 0;
    table.FquantidadeVagasOcupadas = 0;
    for (const auto& item : table.FQuadroVagasDTO_Array) {
        const auto& line = static_cast<const TQuadroVagasDTO_Model&>(*item);
        table.FquantidadeFixadaLei += VacancyQuantity(line.FquantidadeFixadaLei);
        table.FquantidadeVagasVacancia += VacancyQuantity(line.FquantidadeVagasVacancia);
        table.FquantidadeVagasOcupadas += VacancyQuantity(line.FquantidadeVagasOcupadas);
    }
}

// Several tables in one window each carry (and mark) every line of the window, as eZavodo expects.
void VacancyTables(const TAtosPessoalCall& ACall, TChildItems& ARows) {
    // One table is the plain case and none has nothing to report; from two on, the same lines are
    // sent repeatedly.
    if (ARows.size() > 1)
        TAtosPessoalLib::PrintLogEx(
            TAtosPessoalFamilyController<TQuadroVagasEnviarDTO_Controller>::Family().ClassName,
            std::to_string(ARows.size()) + " quadros de vagas da unidade " + ACall.CodigoUG +
                " no período; cada um leva todas as linhas do período.",
            true);
}

}  // namespace

NB_ATOSPESSOAL_QUERY(QuadroVagasEnviarDTO, "SP_EZAVODO_DTO_QUA_VAG_ENV", .Columns = {"ENTIDADE_ID", "REFERENCIA"},
                     .OrderBy = "SEL.ANOMES",
                     .Children = {NB_CHILD(QuadroVagasDTO)}, .AfterFill = VacancyTables, .Totals = VacancyTotals,
                     .ControlAlways = true)
