// Framework models for the MVC tests: one over SYS_CONFIG (its key assigned by the table's trigger), one
// of every field kind and mapping attribute for the save statement's literals, and small classes for the
// table-structure errors.
#pragma once

#include "RadOzar/ControllerClass.h"
#include "RadOzar/DAOClass.h"
#include "RadOzar/ModelClass.h"

#include <memory>
#include <string>

namespace mvc_test {

class TTstConfig : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstConfig, TRadOzarModel,
                     NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("SYS_CONFIG"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD_ATT(int32_t, ID_SYS_CONFIG, NoFlags, TAttNullID())
    NB_FIELD(std::string, NOME, NoFlags)
    NB_FIELD(std::string, NIVEL, NoFlags)
    NB_FIELD(std::string, SIGLA, NoFlags)
    NB_FIELD_AS(double, VALIDADE_INICIO, NoFlags, fstDate)
    NB_FIELD_AS(double, VALIDADE_FIM, NoFlags, fstDate)
    NB_FIELD(std::string, DOCUMENTACAO_TECNICA, NoFlags)
    NB_FIELD(std::string, SETUP, NoFlags)
    NB_FIELD(int32_t, REF_ITEMS, NoFlags)
    NB_FIELD(int32_t, CONTAGEM, PublicField)  // not a column: filled only by a query column "FCONTAGEM"
};

class TTstConfigList : public TRadOzarModel_List<TTstConfig> {
    NB_CLASS_EXTENDS(TTstConfigList, TRadOzarModel_List<TTstConfig>, NoTable().Unit("Tests.MVCModels"))
};

using TTstConfigDAO = TRadOzarDAO<TTstConfig, TTstConfigList>;

enum class TTstCor { Vermelho, Verde, Azul };

class TTstKinds : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstKinds, TRadOzarModel,
                     NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("TST_KINDS"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(int32_t, N_PLAIN, NoFlags)
    NB_FIELD_ATT(int32_t, N_ID, NoFlags, TAttNullID())
    NB_FIELD_ATT(int32_t, N_ZERO, NoFlags, TAttNullZero())
    NB_FIELD_ATT(int32_t, N_NEG, NoFlags, TAttNullNegative())
    NB_FIELD_ATT(int32_t, N_ALL, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, N_BOTH, NoFlags, TAttNullZero(), TAttNullNegative())
    NB_FIELD_ATT(int32_t, N_FK, NoFlags, TAttFK("FK_X", "N_FK", "PK_Y", "ID", TRules::trNone, TRules::trNone))
    NB_FIELD(int32_t, USU_CODIGO, NoFlags)
    NB_FIELD(int64_t, BIG, NoFlags)
    NB_FIELD(double, D_PLAIN, NoFlags)
    NB_FIELD_ATT(double, D_ZERO, NoFlags, TAttNullZero())
    NB_FIELD_ATT(double, D_ID, NoFlags, TAttNullID())
    NB_FIELD(double, VALOR, CurrencyKind)
    NB_FIELD(std::string, TEXTO, NoFlags)
    NB_FIELD(bool, ATIVO, NoFlags)
    NB_FIELD_AS(double, DATA, NoFlags, fstDate)
    NB_FIELD_AS(double, MOMENTO, NoFlags, fstDateTime)
    NB_FIELD_AS(double, HORA, NoFlags, fstTTime)
    NB_MEMBER(TTstCor, COR)
    // Never part of the save statement:
    NB_FIELD_ATT(int32_t, RO, NoFlags, TAttReadOnly())
    NB_FIELD_ATT(int32_t, NOTFILL, NoFlags, TAttNotFillAuto())
    NB_MEMBER(std::unique_ptr<TTstConfig>, REL, TAttFieldRelation())
    NB_FIELD(int32_t, PUB, PublicField)
};

// No TAttTable.
class TTstNoTable : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstNoTable, TRadOzarModel, NoTable().Unit("Tests.MVCModels"))
    NB_FIELD(int32_t, ID, NoFlags)
};

// A composite key of an integer and a text, and a key named without a field.
class TTstComposite : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstComposite, TRadOzarModel,
                     NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("TST_COMP"), TAttPK("ANO"), TAttPK("CODIGO"),
                                                                 TAttPK("EXTRA")))
    NB_FIELD(int32_t, ANO, NoFlags)
    NB_FIELD(std::string, CODIGO, NoFlags)
    NB_FIELD(int64_t, EXTRA_NAO, NoFlags)
};

// A key of a type that the RETURNS clause cannot declare.
class TTstFloatKey : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstFloatKey, TRadOzarModel,
                     NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("TST_FLOAT"), TAttPK("ID")))
    NB_FIELD(double, ID, NoFlags)
};

// No key at all.
class TTstNoKey : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstNoKey, TRadOzarModel, NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("TST_NOKEY")))
    NB_FIELD(std::string, NOME, NoFlags)
};

// A table that does not exist, with a password column: its saves fail.
class TTstSecret : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstSecret, TRadOzarModel,
                     NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("TST_NAO_EXISTE"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(std::string, LOGIN, NoFlags)
    NB_FIELD(std::string, SENHA_USUARIO, NoFlags)
};

// A blob column (TST_BLOB, made by its test).
class TTstBlob : public TRadOzarModel {
    NB_MODEL_EXTENDS(TTstBlob, TRadOzarModel,
                     NoTable().Unit("Tests.MVCModels").Attributes(TAttTable("TST_BLOB"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_REFERENCE(TBlobField, CONTEUDO)
};

class TTstBlobList : public TRadOzarModel_List<TTstBlob> {
    NB_CLASS_EXTENDS(TTstBlobList, TRadOzarModel_List<TTstBlob>, NoTable().Unit("Tests.MVCModels"))
};

}  // namespace mvc_test
