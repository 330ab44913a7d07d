/*
 * Maps and reads the contract view. The field table gives each member its JSON name and data type,
 * and getSelect supplies a fixed joined statement whose output columns carry the same names as
 * those members. The query keys are then added outside that statement, so they work on its
 * finished columns. A new column therefore has to be added to the statement, to the field table
 * and to the header together.
 */
#include "src/v2/Model/tbl_contratofuncionarioClass.h"

// No entry carries a flag, so nothing here is a key or a required value. The JSON names are the
// column names in camel case, except that FUN_CPF_N is answered as funCpf, without its last part.
NIMBREL_MODEL_DEFINE(TTblContratofuncionarioModelClass,
                     TModelMeta::Table("TBL_CONTRATOFUNCIONARIO")
                         .Field(NB(Ffun_codigo), "funCodigo", NoFlags, fstInteger)
                         .Field(NB(Fcodigo), "codigo", NoFlags, fstInteger)
                         .Field(NB(Fadmissao), "admissao", NoFlags, fstDate)
                         .Field(NB(Fdata_encerramento), "dataEncerramento", NoFlags, fstDate)
                         .Field(NB(Fsec_cod_sec), "secCodSec", NoFlags, fstInteger)
                         .Field(NB(Fsec_descricao), "secDescricao", NoFlags, fstString)
                         .Field(NB(Fdep_cod_dep), "depCodDep", NoFlags, fstInteger)
                         .Field(NB(Fdep_descricao), "depDescricao", NoFlags, fstString)
                         .Field(NB(Flot_cod_lot), "lotCodLot", NoFlags, fstInteger)
                         .Field(NB(Flot_descricao), "lotDescricao", NoFlags, fstString)
                         .Field(NB(Fcar_codigo), "carCodigo", NoFlags, fstInteger)
                         .Field(NB(Fcd_cbo), "cdCbo", NoFlags, fstString)
                         .Field(NB(Fcar_descricao), "carDescricao", NoFlags, fstString)
                         .Field(NB(Fclni_classe), "clniClasse", NoFlags, fstString)
                         .Field(NB(Fclni_nivel), "clniNivel", NoFlags, fstString)
                         .Field(NB(Fclni_salariobase), "clniSalariobase", NoFlags, fstDouble)
                         .Field(NB(Fcar_codigo_portaria), "carCodigoPortaria", NoFlags, fstInteger)
                         .Field(NB(Fcd_cbo_portaria), "cdCboPortaria", NoFlags, fstString)
                         .Field(NB(Fcar_descricao_portaria), "carDescricaoPortaria", NoFlags, fstString)
                         .Field(NB(Fclni_classe_portaria), "clniClassePortaria", NoFlags, fstString)
                         .Field(NB(Fclni_nivel_portaria), "clniNivelPortaria", NoFlags, fstString)
                         .Field(NB(Fclni_salariobase_portaria), "clniSalariobasePortaria", NoFlags, fstDouble)
                         .Field(NB(Ftempo), "tempo", NoFlags, fstInteger)
                         .Field(NB(Fmin_ano), "minAno", NoFlags, fstInteger)
                         .Field(NB(Fmax_ano), "maxAno", NoFlags, fstInteger)
                         .Field(NB(Ffun_cpf_n), "funCpf", NoFlags, fstString))

// The contracts with their latest movement (highest TRA_CODIGO). The entity table is joined as one row, so
// that an entity must exist but each contract comes back once however many entities the table holds.
// Running contracts come first (their end counts as one year from today), then by contract code.
std::string TTblContratofuncionarioModelClass::getSelect(const std::string&) {
    // The alias argument is ignored, since the statement brings its own. The plain joins drop a
    // contract that has no movement, secretariat, job or class; the left joins keep one without a
    // department, posting, appointing act or current salary and leave those columns null.
    // Department and posting are matched together with the codes above them, not on their own code
    // alone. Each CLASSENIVEL_SALARIO call takes its class from the join before it, so it must
    // stay after that join. DATEDIFF counts changes of calendar year, not full years: an admission
    // on 31 December 2023 gives a TEMPO of 1 on 1 January 2024.
    std::string text =
        " SELECT "
        " TMP.* FROM ("
        " SELECT "
        " f.fun_codigo "
        " , f.fun_cpf_n "
        " ,  CC.CONT_CODIGO CODIGO "
        " , CC.CONT_DT_ADMISSAO ADMISSAO "
        " , CC.DATA_ENCERRAMENTO "
        " , SEC.SEC_COD_SEC "
        " , SEC.SEC_DESCRICAO "
        " , DEP.DEP_COD_DEP "
        " , DEP.DEP_DESCRICAO "
        " , LOT.LOT_COD_LOT "
        " , LOT.LOT_DESCRICAO "
        " , CAR.CAR_CODIGO "
        " , CAR.CD_CBO "
        " , CAR.CAR_DESCRICAO "
        " , CN.CLNI_CLASSE "
        " , CN.CLNI_NIVEL "
        " , SAL.CLNI_SALARIOBASE "
        " , CARP.CAR_CODIGO CAR_CODIGO_PORTARIA "
        " , CARP.CD_CBO CD_CBO_PORTARIA "
        " , CARP.CAR_DESCRICAO CAR_DESCRICAO_PORTARIA "
        " , CNP.CLNI_CLASSE CLNI_CLASSE_PORTARIA "
        " , CNP.CLNI_NIVEL CLNI_NIVEL_PORTARIA "
        " , SALP.CLNI_SALARIOBASE CLNI_SALARIOBASE_PORTARIA "
        " , DATEDIFF(YEAR, CC.CONT_DT_ADMISSAO, CURRENT_DATE) TEMPO "
        " , EXTRACT(YEAR FROM CC.CONT_DT_ADMISSAO) MIN_ANO "
        " , EXTRACT(YEAR FROM COALESCE(CC.DATA_ENCERRAMENTO, CURRENT_DATE)) MAX_ANO "
        "  "
        " FROM TBL_FUNCIONARIO F "
        " JOIN (SELECT FIRST 1 ENT_CODIGO FROM TBL_ENTIDADE) E ON (1 = 1) "
        " JOIN TBL_CONTRATO CC ON (CC.CONT_COD_FUNCIONARIO = F.FUN_CODIGO) "
        " JOIN TBL_CONTRATO_CARGO CG ON (CC.CONT_CODIGO = CG.CONT_CODIGO "
        " AND CG.TRA_CODIGO = (SELECT "
        " MAX(TRA_CODIGO) "
        " FROM TBL_CONTRATO_CARGO "
        " WHERE CONT_CODIGO = CG.CONT_CODIGO)) "
        " JOIN TBL_SECRETARIA SEC ON (SEC.SEC_COD_SEC = CG.CONT_COD_SECRETARIA) "
        " LEFT JOIN TBL_DEPARTAMENTO DEP ON (DEP.DEP_COD_SEC = CG.CONT_COD_SECRETARIA "
        " AND DEP.DEP_COD_DEP = CG.CONT_COD_DEPARTAMENTO) "
        " LEFT JOIN TBL_LOTACAO LOT ON (LOT.LOT_COD_SEC = CG.CONT_COD_SECRETARIA "
        " AND LOT.LOT_COD_DEP = CG.CONT_COD_DEPARTAMENTO "
        " AND LOT.LOT_COD_LOT = CG.CONT_COD_LOTACAO) "
        " JOIN TBL_CARGOS CAR ON (CAR.CAR_CODIGO = CG.CAR_CODIGO) "
        " JOIN TBL_CLASSENIVELDOCARGO CN ON (CN.CLNI_CODIGO = CG.CLNI_CODIGO) "
        " LEFT JOIN CLASSENIVEL_SALARIO(CURRENT_DATE, CN.CLNI_CODIGO, CN.CLNI_CODIGO, -2000) SAL ON (1 = 1) "
        " LEFT JOIN TBL_CARGOS CARP ON (CARP.CAR_CODIGO = CG.CAR_CODIGO_PORT) "
        " LEFT JOIN TBL_CLASSENIVELDOCARGO CNP ON (CNP.CLNI_CODIGO = CG.CLNI_CODIGO_PORT) "
        " LEFT JOIN CLASSENIVEL_SALARIO(CURRENT_DATE, CNP.CLNI_CODIGO, CNP.CLNI_CODIGO, -2000) SALP ON (1 = 1) "
        " ORDER BY COALESCE(CC.DATA_ENCERRAMENTO, DATEADD(YEAR, 1, CURRENT_DATE)) DESC, CC.CONT_CODIGO "
        " ) AS TMP ";
    // The condition goes after the TMP alias because names such as CODIGO, ADMISSAO, TEMPO and
    // MAX_ANO exist only as output columns, and a WHERE inside the inner select could not use
    // them. A filter on CODIGO thus tests CONT_CODIGO, and one on MAX_ANO tests the closing year,
    // or the current year for a contract without a closing date. The blank that ends the statement
    // keeps the alias apart from whatever is appended.
    text += QueryFilterWhere();
    return text;
}
