/*
 * Builds the SQL that lists payslip lines with the totals of their payslip repeated on each line.
 * Three branches, one per payroll kind, are assembled from a table of SQL pieces, joined by unions
 * and grouped so that each distinct line comes out once. The request's filter is then applied to
 * the grouped columns, and the owner's restriction for portal tokens is wrapped around the result
 * last, outside that filter.
 */
#include "src/v2/Model/funcionariofolhaClass.h"
#include "src/v2/Model/PortalOwner.h"

#include <iterator>

namespace {

// The pieces of one payroll kind's branch.
struct TFolhaBranch {
    // Comes first in the branch and has no SELECT before it; the caller supplies that word.
    const char* kind;       // the TIPO_FOLHA constant
    const char* comment;    // names the kind in the statement
    const char* value;      // the line's value: earning or deduction
    const char* header;     // the payslip header procedure
    const char* lines;      // the payslip lines procedure
    // Ends with the parenthesis that closes the join condition opened in Branch, so a new entry
    // has to keep it.
    const char* release;    // the portal release flag of the month
    const char* condition;  // which payroll rows the kind takes
};

// The conditions do not overlap: type 1 goes to the first branch, 501 with DEC_TERC = 1 to the
// second and 2 to 98 to the third, so a payroll row is listed under one kind at most. The order
// matters, since each entry is paired by index with its joining word in kBranchJoins.
const TFolhaBranch kBranches[] = {
    {" 1 TIPO_FOLHA ", " , /*MENSAL/FERIAS/AFASTAMENTO/RESCISÃO*/ ",
     " , IIF(C.TIPO_EVENTO = 'P', C.VALOR_PROVENTO, C.VALOR_DESCONTO) VALOR ",
     " LEFT JOIN SP_RH_REL_HOLERIT_PRINCIPAL(28, FL.MES, FL.ANO, FL.TIPO, FL.COD_CONTR, FL.COD_CONTR, FL.COD_SEC, "
     "FL.COD_SEC, FL.COD_DEP, FL.COD_DEP, FL.COD_LOT, FL.COD_LOT, FL.COD_PROJAT, FL.COD_PROJAT, 0, 9999, 'S', 'FR', "
     "100, -1000) H ON (1 = 1) ",
     " LEFT JOIN SP_RH_REL_HOLERIT_DADOS(FL.ANO, FL.MES, FL.TIPO, FL.COD_CONTR, FL.MENSAL, FL.FERIAS, FL.AFASTADO, "
     "FL.RESCISAO, 0, 1, 1000) C ON (C.CONT_CODIGO_CONTRATO = FL.COD_CONTR) ",
     " AND M.PORTAL_VISULIZAR_F_MENSAL = 1) ", " WHERE FL.TIPO = 1 "},
    {" 2 TIPO_FOLHA ", " , /*13º*/ ", " , IIF(C.TIPO_EVENTO = 'P', C.VALOR_PROVENTO, C.VALOR_DESCONTO) VALOR ",
     " LEFT JOIN SP_RH_REL_HOLERIT_PRINCIPAL(28, FL.MES, FL.ANO, FL.TIPO, FL.COD_CONTR, FL.COD_CONTR, FL.COD_SEC, "
     "FL.COD_SEC, FL.COD_DEP, FL.COD_DEP, FL.COD_LOT, FL.COD_LOT, FL.COD_PROJAT, FL.COD_PROJAT, 0, 9999, 'S', 'F13', "
     "100, -1000) H ON (1 = 1) ",
     " LEFT JOIN SP_RH_REL_HOLERIT_DADOS(FL.ANO, FL.MES, FL.TIPO, FL.COD_CONTR, 0, 0, 0, 0, 1, 1, 1000) C ON "
     "(C.CONT_CODIGO_CONTRATO = FL.COD_CONTR) ",
     " AND M.PORTAL_VISULIZAR_F_13 = 1) ", " WHERE FL.TIPO = 501  AND FL.DEC_TERC = 1 "},
    {" 3 TIPO_FOLHA ", " , /*COMPLEMTARES*/ ", " , IIF(C.TIPO_EVENTO = 'P',C.VALOR_PROVENTO, C.VALOR_DESCONTO) VALOR ",
     " LEFT JOIN SP_RH_REL_HOLERIT_PRINCIPAL(28, FL.MES, FL.ANO, FL.TIPO, FL.COD_CONTR, FL.COD_CONTR, FL.COD_SEC, "
     "FL.COD_SEC, FL.COD_DEP, FL.COD_DEP, FL.COD_LOT, FL.COD_LOT, FL.COD_PROJAT, FL.COD_PROJAT, 0, 9999, 'S', 'FR', "
     "100, -1000) H ON (1 = 1) ",
     " LEFT JOIN SP_RH_REL_HOLERIT_DADOS(FL.ANO, FL.MES, FL.TIPO, FL.COD_CONTR, FL.MENSAL, FL.FERIAS, FL.AFASTADO, "
     "FL.RESCISAO, 0, 1, 1000) C ON (C.CONT_CODIGO_CONTRATO = FL.COD_CONTR) ",
     " AND M.PORTAL_VISULIZAR_F_COMP = 1) ", " WHERE FL.TIPO > 1 and fl.tipo < 99 "},
};

// Monthly and thirteenth are joined without removing duplicates; the complementary branch's UNION then makes
// the whole derived table distinct.
const char* const kBranchJoins[] = {" UNION ALL ", " UNION ", ""};

// The unions match columns by position, so each branch takes its column list from here and only
// the pieces differ. The payslip procedures are left joined and keep a payroll row without payslip
// data, while the inner joins drop months that have no TBL_ABFEC row or whose release flag is not
// 1, for portal and other tokens alike.
std::string Branch(const TFolhaBranch& b) {
    std::string s;
    s += b.kind;
    s += " , FL.TIPO ";
    s += b.comment;
    s += " FL.ANO ";
    s += " , FL.MES ";
    s += " , SEC.SEC_DESCRICAO SECRETARIA ";
    s += " , CAR.CAR_DESCRICAO CARGO ";
    s += " , FL.COD_CONTR ";
    s += " , C.DESCRICAO ";
    s += " , C.REF ";
    s += " , C.TIPO_EVENTO ";
    s += " , C.CODIGO ";
    s += b.value;
    s += " , H.SALBASE ";
    s += " , H.BASE_INSS ";
    s += " , H.BIRRF BASE_IRRF ";
    s += " , H.TOTALPROVENTOS ";
    s += " , H.TOTALDESCONTOS ";
    s += " , H.LIQUIDO ";
    s += " , H.FGTS_BASE ";
    s += " , H.FGTS_VALOR_SEGUR ";
    s += " , H.MENS_HOLERIT ";
    s += " FROM TBL_FLPAGTO FL ";
    s += b.header;
    s += b.lines;
    s += " JOIN TBL_ABFEC AB ON (AB.ANO = FL.ANO ";
    s += " AND AB.MES = FL.MES) ";
    s += " JOIN PYX_CONFIG_MENSAL M ON (M.ANO = AB.ANO ";
    s += " AND M.MES = AB.MES ";
    s += b.release;
    s += " JOIN TBL_SECRETARIA SEC ON (FL.COD_SEC = SEC.SEC_COD_SEC) ";
    s += " JOIN TBL_CARGOS CAR ON (CAR.CAR_CODIGO = FL.COD_CARGO) ";
    s += b.condition;
    return s;
}

// Used for both the SELECT list and the GROUP BY, which keeps the two in step. A column added to
// only one of them would make the statement invalid or change the grouping.
const char* const kGroupColumns =
    " TIPO_FOLHA , TIPO , ANO , MES , SECRETARIA , CARGO , COD_CONTR , DESCRICAO , REF , TIPO_EVENTO , VALOR , CODIGO ";

}  // namespace

std::string TFuncionariofolhaModelClass::getSelect(const std::string&) {
    std::string s = " SELECT ";
    s += " TMP.* FROM ( ";
    s += " SELECT ";
    s += kGroupColumns;
    // The totals are the same on each line of a payslip, so MAX carries them through the grouping
    // without adding them up; a missing total becomes 0.
    s += " , MAX(coalesce(SALBASE,0)) SALBASE ";
    s += " , MAX(coalesce(BASE_INSS,0)) BASE_INSS ";
    s += " , MAX(coalesce(BASE_IRRF,0)) BASE_IRRF ";
    s += " , MAX(coalesce(TOTALPROVENTOS,0)) TOTALPROVENTOS ";
    s += " , MAX(coalesce(TOTALDESCONTOS,0)) TOTALDESCONTOS ";
    s += " , MAX(coalesce(LIQUIDO,0)) LIQUIDO ";
    s += " , MAX(coalesce(FGTS_BASE,0)) FGTS_BASE ";
    s += " , MAX(coalesce(FGTS_VALOR_SEGUR,0)) FGTS_VALOR ";
    s += " , MAX(MENS_HOLERIT) MENS_HOLERIT ";
    s += " FROM (SELECT ";
    // The first SELECT is already in the text above, so the loop adds one only from the second
    // branch on.
    for (size_t i = 0; i < std::size(kBranches); ++i) {
        if (i > 0) s += " SELECT ";
        s += Branch(kBranches[i]);
        s += kBranchJoins[i];
    }
    s += " ) ";
    s += " GROUP BY ";
    s += kGroupColumns;
    s += " ORDER BY TIPO_FOLHA, TIPO, ANO, MES, TIPO_EVENTO DESC, CODIGO DESC ";
    s += " ) AS TMP ";
    // The filter stands outside TMP and therefore sees output names such as FGTS_VALOR, not
    // FGTS_VALOR_SEGUR.
    s += QueryFilterWhere();
    // A portal token reads the lines of its own employee's contracts.
    return portal_owner::Restrict(*this, s, [](int32_t employee) {
        // Contracts are looked up by employee, so someone with two contracts reads the lines of
        // both. The code is put in as an integer, never as request text.
        return " OWN.COD_CONTR IN (SELECT CT.CONT_CODIGO FROM TBL_CONTRATO CT WHERE CT.CONT_COD_FUNCIONARIO = " +
               std::to_string(employee) + ") ";
    });
}
