/*
 * Turns the year in the request's header into a two-year payroll query and hands back the open
 * dataset. getGastosPessoal calls Exercicio first, then prepares the statement, binds the two
 * years and opens it. The request is held by reference, so it must outlive the DAO until the query
 * has been made.
 */
#include "src/DAO/InfoGestaoBIClass.h"

#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

int TInfoGestaoBiDAO::Exercicio(const TRequestContent& AReq) {
    auto it = AReq.header.find("exercicio");
    if (it == AReq.header.end()) throw std::runtime_error("exercicio não informado.");
    int year = 0;
    // Text such as "abc" is not refused: it gives year 0, and the query then runs for the years -1
    // to 0.
    if (!TBrFormat::TryStrToInt(platform::text::Trim(it->second), year)) year = 0;
    return year;
}

IDataSetPtr TInfoGestaoBiDAO::getGastosPessoal() {
    try {
        // Called inside the try, so an absent header also leaves with the prefix "Gastos Pessoal
        // -> ".
        const int year = Exercicio(FRequest);
        IDataSetPtr ds = Fconnection->GetDataSet(
            "SELECT P.ANO , P.MES , SEC.SEC_COD_SEC AS CODSECRETARIA , SEC.SEC_ABREV AS SECRETARIA , P.COD_PROJAT AS "
            "CODPROJAT , PRJ.PAT_DESCRICAO AS PROJETOATIVIDADE , P.COD_CARGO CODCARGO , C.CAR_DESCRICAO CARGO , "
            "COALESCE(L.LOT_COD_LOT, 0) CODLOTACAO , COALESCE(L.LOT_DESCRICAO, 'NÃO CLASSIFICADO') AS LOTACAO , "
            "H.CODIGO CODPROVENTO , H.DESCRICAO PROVENTO , COALESCE(SUM(H.VALOR_PROVENTO), 0) VALOR FROM TBL_FLPAGTO P "
            "JOIN TBL_CARGOS C ON (P.COD_CARGO = C.CAR_CODIGO) JOIN TBL_SECRETARIA SEC ON (SEC.SEC_COD_SEC = P.COD_SEC) "
            "JOIN TBL_PROJATIV PRJ ON (PRJ.PAT_CODIGO = P.COD_PROJAT) LEFT JOIN TBL_LOTACAO L ON (P.COD_SEC = "
            "L.LOT_COD_SEC AND P.COD_DEP = L.LOT_COD_DEP AND P.COD_LOT = L.LOT_COD_LOT) LEFT JOIN "
            "SP_RH_REL_FOLHA_PROVENTO(P.MES, P.ANO, P.TIPO, P.COD_CONTR, P.MENSAL, P.FERIAS, P.AFASTADO, P.RESCISAO, "
            "P.DEC_TERC) H ON (H.CODIGO IS NOT NULL) WHERE P.ANO BETWEEN :ANO_INICIO AND :ANO_FIM GROUP BY 1 , 2 , 3 , "
            "4 , 5 , 6 , 7 , 8 , 9 , 10 , 11 , 12 HAVING COALESCE(SUM(H.VALOR_PROVENTO), 0) <> 0.00",
            false);
        // Both bounds are inclusive: 2024 reads 2023 and 2024. They must be bound before open().
        ds->addParameter("ANO_INICIO", TValue::Int(year - 1));
        ds->addParameter("ANO_FIM", TValue::Int(year));
        ds->open();
        return ds;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(std::string("Gastos Pessoal -> ") + e.what());
    }
}
