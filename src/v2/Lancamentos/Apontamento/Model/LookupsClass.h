// The read-only lookups beside the time entries: one model per lookup, filled from the output columns of
// the lookup's own statement (DAO/LookupsClass.cpp). Each model's JSON names are the query keys that filter
// it; fields declared with NoProps are shown but never filter. Dates and date-times are the columns' text.
// The models name no table: their statements are their lookups' own.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

// Short forms of the field lines of the lookups: key, foreign key, optional (required otherwise).
#define NB_LK_INT(col, flags, json) NB_FIELD_EX(int32_t, col, flags, fstInteger, json, nullptr)
// Text, date and date-time columns are all held as strings, and only the fst kind tells the three
// forms apart. Each form hands its column name on unchanged as the field name, so that name has to
// be the output name in the lookup's statement. The forms are undefined again at the end of the
// header and do not reach its includers.
#define NB_LK_TXT(col, flags, json) NB_FIELD_EX(std::string, col, flags, fstString, json, nullptr)
#define NB_LK_DATE(col, flags, json) NB_FIELD_EX(std::string, col, flags, fstDate, json, nullptr)
// DATACADASTRO takes this form in each lookup that has it except the contracts' one, which
// declares it as a date, so check the kind when copying a field line from one model to another.
#define NB_LK_DTM(col, flags, json) NB_FIELD_EX(std::string, col, flags, fstDateTime, json, nullptr)

// Contracts not disabled, with their employee and the organisation of the latest position movement.
class TApontamentoFuncionariosModelClass : public TModelBase {
    // The NoProps fields at the end are output only, so a search by city has to be made on the
    // returned rows, while codContrato, cpf or secretariaId narrow the statement itself. DEMISSAO
    // is optional, as are the contact fields, the mother's name, the birth date and the PIS
    // number.
    NB_MODEL(TApontamentoFuncionariosModelClass, NoTable())
    NB_LK_INT(COD_CONTRATO, Fk | Required, "codContrato")
    NB_LK_INT(ID, Pk | Required, "id")
    NB_LK_TXT(NOME, Required, "nome")
    NB_LK_INT(EMPRESA_ID, Required, "empresaId")
    NB_LK_INT(HORARIO_NUM, Required, "horarioNum")
    NB_LK_INT(FUNCAO_PF_ID, Required, "funcaoPfId")
    NB_LK_DATE(ADMISSAO, Required, "admissao")
    NB_LK_DATE(DEMISSAO, NoFlags, "demissao")
    NB_LK_TXT(TELEFONE, NoFlags, "telefone")
    NB_LK_TXT(CELULAR, NoFlags, "celular")
    NB_LK_TXT(EMAIL, NoFlags, "email")
    NB_LK_TXT(CPF, Required, "cpf")
    NB_LK_TXT(MAE, NoFlags, "mae")
    NB_LK_DATE(NASCIMENTO, NoFlags, "nascimento")
    NB_LK_TXT(N_PIS, NoFlags, "nPis")
    NB_LK_INT(FUNCAO_ID, Required, "funcaoId")
    NB_LK_INT(DEPARTAMENTO_ID, Required, "departamentoId")
    NB_LK_INT(SECRETARIA_ID, Required, "secretariaId")
    NB_LK_INT(LOTACAO_ID, Required, "lotacaoId")
    NB_LK_DATE(DATACADASTRO, Required, "dataCadastro")
    NB_LK_DATE(dataAlteracaoContrato, Required, "dataAlteracaoContrato")
    NB_LK_DATE(dataAlteracaoFuncionario, Required, "dataAlteracaoFuncionario")
    NB_FIELD_EX(int32_t, codigoFuncionario, NoProps, fstInteger, "codigoFuncionario", nullptr)
    NB_FIELD_EX(std::string, endereco, NoProps, fstString, "endereco", nullptr)
    NB_FIELD_EX(int32_t, numero, NoProps, fstInteger, "numero", nullptr)
    NB_FIELD_EX(std::string, complementeo, NoProps, fstString, "complementeo", nullptr)
    NB_FIELD_EX(std::string, bairro, NoProps, fstString, "bairro", nullptr)
    NB_FIELD_EX(std::string, cidade, NoProps, fstString, "cidade", nullptr)
    NB_FIELD_EX(std::string, estado, NoProps, fstString, "estado", nullptr)
};

// Contracts in force of employees with a PIS number, with the organisation of the latest movement by name.
class TApontamentoFuncionarioDetalheModelClass : public TModelBase {
    // The key flag is on the employee's name, which namesakes share, so a caller that wants one
    // contract filters by contCodigo and one that wants one person by funCodigo, pis or cpf. Each
    // organisation level comes as a code with its description, which spares the caller a second
    // lookup.
    NB_MODEL(TApontamentoFuncionarioDetalheModelClass, NoTable())
    NB_LK_TXT(FUN_NOME, Pk | Required, "funNome")
    NB_LK_INT(CONT_CODIGO, Required, "contCodigo")
    NB_LK_INT(SEC_COD_SEC, Required, "secCodSec")
    NB_LK_TXT(SEC_DESCRICAO, Required, "secDescricao")
    NB_LK_INT(COD_DEP, Required, "codDep")
    NB_LK_TXT(DEP_DESCRICAO, Required, "depDescricao")
    NB_LK_INT(LOT_COD_LOT, Required, "lotCodLot")
    NB_LK_TXT(LOT_DESCRICAO, Required, "lotDescricao")
    NB_LK_INT(FUN_CODIGO, Required, "funCodigo")
    NB_LK_TXT(PIS, Required, "pis")
    NB_LK_TXT(cpf, Required, "cpf")
};

// Every work schedule once per working weekday (1 Monday to 5 Friday).
class TApontamentoHorariosModelClass : public TModelBase {
    // The key is the schedule number together with the weekday: schedule 12 gives five rows, 12/1
    // to 12/5, so numero=12 returns the whole week and adding diaSemana=3 leaves its Wednesday.
    // The six times form three pairs of entry and exit and are optional, so a day with two shifts
    // can leave the third pair without a value.
    NB_MODEL(TApontamentoHorariosModelClass, NoTable())
    NB_LK_INT(NUMERO, Pk | Required, "numero")
    NB_LK_INT(DIA_SEMANA, Pk | Required, "diaSemana")
    NB_LK_TXT(NOME, Required, "nome")
    NB_LK_DTM(ENTRADA1, NoFlags, "entrada1")
    NB_LK_DTM(SAIDA1, NoFlags, "saida1")
    NB_LK_DTM(ENTRADA2, NoFlags, "entrada2")
    NB_LK_DTM(SAIDA2, NoFlags, "saida2")
    NB_LK_DTM(ENTRADA3, NoFlags, "entrada3")
    NB_LK_DTM(SAIDA3, NoFlags, "saida3")
    NB_LK_INT(COMPENSADO, Required, "compensado")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
};

// Positions by code. Unlike the schedules, the code alone is the key, so carCodigo is enough to
// pick one position.
class TApontamentoCargosModelClass : public TModelBase {
    NB_MODEL(TApontamentoCargosModelClass, NoTable())
    NB_LK_INT(CAR_CODIGO, Pk | Required, "carCodigo")
    NB_LK_TXT(CAR_DESCRICAO, Required, "carDescricao")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
};

// The top level of the organisation. Its secId is also the first half of the department lookup's
// key, so a value read here can be passed on there as a filter.
class TApontamentoSecretariaModelClass : public TModelBase {
    NB_MODEL(TApontamentoSecretariaModelClass, NoTable())
    NB_LK_INT(SEC_ID, Pk | Required, "secId")
    NB_LK_TXT(SECRETARIA, Required, "secretaria")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
};

// A department is keyed by its secretariat and its own code together, so depId=3 alone may match a
// row in more than one secretariat; send secId=1 with it to get a single department. The
// secretariat's name is repeated on each of its departments. The registration date has its own
// column and JSON name here, not the DATACADASTRO of the neighbouring lookups.
class TApontamentoDepartamentoModelClass : public TModelBase {
    NB_MODEL(TApontamentoDepartamentoModelClass, NoTable())
    NB_LK_INT(SEC_ID, Pk | Required, "secId")
    NB_LK_TXT(SECRETARIA, Required, "secretaria")
    NB_LK_INT(DEP_ID, Pk | Required, "depId")
    NB_LK_TXT(DEPARTAMENTO, Required, "departamento")
    NB_LK_TXT(DEP_ABREVIACAO, Required, "depAbreviacao")
    NB_LK_DTM(DATA_CAD_DEPARTAMENTO, Required, "dataCadDepartamento")
};

// The lowest level of the organisation. Only the lotacao code is flagged as key; the secretariat
// and department codes are plain filters, so lotCodSec=1 with lotCodDep=3 lists what lies under
// that department. dtExtincao is declared as required like the rest, so it belongs to the shown
// fields of every row.
class TApontamentoLotacaoModelClass : public TModelBase {
    NB_MODEL(TApontamentoLotacaoModelClass, NoTable())
    NB_LK_INT(LOT_COD_LOT, Pk | Required, "lotCodLot")
    NB_LK_INT(LOT_COD_SEC, Required, "lotCodSec")
    NB_LK_INT(LOT_COD_DEP, Required, "lotCodDep")
    NB_LK_TXT(LOT_DESCRICAO, Required, "lotDescricao")
    NB_LK_TXT(LOT_ABREVIACAO, Required, "lotAbreviacao")
    NB_LK_INT(LOT_PREFEITURA, Required, "lotPrefeitura")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
    NB_LK_DTM(DT_EXTINCAO, Required, "dtExtincao")
};

// The absence reasons of the latest reference month of the current year.
class TApontamentoMotivoAfastamentoModelClass : public TModelBase {
    // MES and ANO are not part of the key because the statement already settles on one month.
    // Filters only narrow that month: if it is March, mes=2 returns nothing instead of February's
    // reasons.
    NB_MODEL(TApontamentoMotivoAfastamentoModelClass, NoTable())
    NB_LK_INT(CODIGO, Pk | Required, "codigo")
    NB_LK_TXT(DESCRICAO_CAUSA, Required, "descricaoCausa")
    NB_LK_INT(MES, Required, "mes")
    NB_LK_INT(ANO, Required, "ano")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
};

// Leaves of absence by contract. Two JSON names differ from their columns:
// CODIGO_CAUSA_AFASTAMENTO is filtered as codigoMotivoAfastamento and AFA_DT_RETORNO as
// dataRetorno, so renaming a JSON name changes the request's query key while renaming a field
// breaks its tie to the output column. ANO alone has the key flag and is shared by all leaves of a
// year.
class TApontamentoAfastamentoModelClass : public TModelBase {
    NB_MODEL(TApontamentoAfastamentoModelClass, NoTable())
    NB_LK_INT(ANO, Pk | Required, "ano")
    NB_LK_INT(MES, Required, "mes")
    NB_LK_INT(CODIGO_CONTRATO, Required, "codigoContrato")
    NB_LK_INT(CODIGO_CAUSA_AFASTAMENTO, Required, "codigoMotivoAfastamento")
    NB_LK_DATE(DATA_AFASTAMENTO, Required, "dataAfastamento")
    NB_LK_DATE(AFA_DT_RETORNO, Required, "dataRetorno")
};

// Absences with the justification and the part of the day at their start and end spelled out.
class TApontamentoFaltasModelClass : public TModelBase {
    // The rows are tied to a person by PIS and cpf and carry no contract code. HORAS_FALTAS is
    // written out in full because the short forms cover no double.
    NB_MODEL(TApontamentoFaltasModelClass, NoTable())
    NB_LK_TXT(PIS, Pk | Required, "pis")
    NB_LK_INT(JUSTIF_COD, Required, "justifCod")
    NB_LK_TXT(JUSTIFICATIVA, Required, "justificativa")
    NB_LK_TXT(OBSERVACAO, Required, "observacao")
    NB_LK_DTM(INICIO, Required, "inicio")
    NB_LK_TXT(INICIO_TP_FALTA, Required, "inicioTpFalta")
    NB_LK_DTM(FIM, Required, "fim")
    NB_LK_TXT(FIM_TP_FALTA, Required, "fimTpFalta")
    NB_LK_DTM(HORA_INICIO, Required, "horaInicio")
    NB_LK_DTM(HORA_FIM, Required, "horaFim")
    NB_FIELD_EX(double, HORAS_FALTAS, Required, fstDouble, "horasFaltas", nullptr)
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
    NB_LK_TXT(cpf, Required, "cpf")
};

// Medical certificates, one row each with its period, days and CID-10 code. The key flags are on
// the employee code and the PIS number, not on ID, so several certificates of one employee share
// the same key values and id is the filter that separates them.
class TApontamentoAtestadoModelClass : public TModelBase {
    NB_MODEL(TApontamentoAtestadoModelClass, NoTable())
    NB_LK_INT(ID, Required | Unset, "id")
    NB_LK_INT(COD_CONTRATO, Fk | Required, "codContrato")
    NB_LK_INT(fun_codigo, Pk | Required, "codFuncionario")
    NB_LK_TXT(CPF, Required, "cpf")
    NB_LK_TXT(PIS, Pk | Required, "pis")
    NB_LK_TXT(CID10, Required, "cid10")
    NB_LK_DTM(INICIO, Required, "inicio")
    NB_LK_DTM(FIM, Required, "fim")
    NB_LK_INT(DIAS, Required, "dias")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
    NB_LK_DTM(DATAMOD, Required, "dataModificacao")
    NB_LK_TXT(ATE_OBSERVACAO, Required, "observacao")
};

// Holidays, with the same identifying fields and flags as the certificates, and the same JSON
// names codFuncionario and dataModificacao for fun_codigo and DATAMOD. A client can therefore use
// one set of query keys for both lookups.
class TApontamentoFeriasModelClass : public TModelBase {
    NB_MODEL(TApontamentoFeriasModelClass, NoTable())
    NB_LK_INT(ID, Required | Unset, "id")
    NB_LK_INT(COD_CONTRATO, Fk | Required, "codContrato")
    NB_LK_INT(fun_codigo, Pk | Required, "codFuncionario")
    NB_LK_TXT(PIS, Pk | Required, "pis")
    NB_LK_DTM(INICIO, Required, "inicio")
    NB_LK_DTM(FIM, Required, "fim")
    NB_LK_DTM(DATACADASTRO, Required, "dataCadastro")
    NB_LK_TXT(cpf, Required, "cpf")
    NB_LK_DTM(DATAMOD, Required, "dataModificacao")
};

// The daily allowances recorded in the accounting system (its table CON_DIARIA and neighbours).
class TApontamentoDiariasModelClass : public TModelBase {
    // These rows carry no contract or employee code of the personnel tables, so cpf is the field
    // to match them to the other lookups by; the key flag is on the name.
    NB_MODEL(TApontamentoDiariasModelClass, NoTable())
    NB_LK_TXT(NOME, Pk | Required, "nome")
    NB_LK_TXT(CPF, Required, "cpf")
    NB_LK_DTM(SAIDA, Required, "saida")
    NB_LK_DTM(RETORNO, Required, "retorno")
    NB_LK_DTM(DATA_DIARIA, Required, "dataDiaria")
    NB_LK_INT(EMP_N_EMPENHO, Required, "empNpenho")
    NB_LK_INT(EXE_ANO, Required, "exeAno")
    NB_LK_INT(ENT_CODIGO, Required, "entCodigo")
};

#undef NB_LK_INT
#undef NB_LK_TXT
#undef NB_LK_DATE
#undef NB_LK_DTM
