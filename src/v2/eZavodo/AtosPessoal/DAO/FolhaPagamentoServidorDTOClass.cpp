/*
 * Reads the servant records of a payroll envelope with their entries, and works out each record's
 * counts and sums from those entries. The envelope DAO calls Totalizar on each record before
 * adding it to its own totals.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/LancamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorDTOClass.h"

// Both arguments come from the envelope row, which must therefore carry FOLHA_TIPO and
// FOLHA_NUMERO. The same description also feeds the envelope DAO's batch count, so a change here
// alters which envelopes count as empty.
NB_ATOSPESSOAL_QUERY(FolhaPagamentoServidorDTO, "SP_EZAVODO_DTO_FPG_SER",
                     .Args = {TAtosPessoalArg::Parent("FOLHA_TIPO"), TAtosPessoalArg::Parent("FOLHA_NUMERO")},
                     .Columns = {"TBL_CONTRATO_ID", "TBL_FLPAGTO_ID"}, .OrderBy = "SEL.TBL_CONTRATO_ID",
                     .Children = {NB_CHILD(LancamentoServidorDTO)}, .Control = {{.From = "TBL_FLPAGTO_ID"}})

void TFolhaPagamentoServidorDTO_DAO::Totalizar(TFolhaPagamentoServidorDTO_Model& ARecord) {
    // Starting from zero makes a second call give the same result. Entries of 1000 marked P, 110
    // marked D and 50 with another mark give 3 sent, 1 earning of 1000 and 1 deduction of 110.
    ARecord.FqtdeRegistrosDescontos = ARecord.FqtdeRegistrosProventos = ARecord.FqtdeRegistrosEnviados = 0;
    ARecord.FtotalDescontos = ARecord.FtotalProventos = 0;
    for (const auto& item : ARecord.FLancamentoServidorDTO_Array) {
        const auto& entry = static_cast<const TLancamentoServidorDTO_Model&>(*item);
        const double amount = TAtosPessoalAmounts::Parse(entry.FvalorComponente);
        ++ARecord.FqtdeRegistrosEnviados;
        if (entry.FindicativoProventoDesconto == "D") {
            ++ARecord.FqtdeRegistrosDescontos;
            ARecord.FtotalDescontos += amount;
        } else if (entry.FindicativoProventoDesconto == "P") {
            ++ARecord.FqtdeRegistrosProventos;
            ARecord.FtotalProventos += amount;
        }
    }
}
