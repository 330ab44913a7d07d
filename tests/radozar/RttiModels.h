// Small reflected classes for the reflection tests: an item, a typed list of items, a configuration model
// with attributes, an owned list, a related object, an enumeration and an event, and a class with
// methods, constructors and properties that cannot be written or read.
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/ObjectListClass.h"
#include "RadOzar/RttiClass.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <memory>
#include <string>

namespace rtti_test {

class TRtItem : public TModelBase {
    NB_MODEL(TRtItem, NoTable().Unit("Tests.RttiModels"))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(std::string, NOME, NoFlags)
    NB_FIELD(double, PESO, NoFlags)

public:
    TRtItem() = default;
    TRtItem(int32_t AID, std::string ANome, double APeso = 0) {
        FID = AID;
        FNOME = std::move(ANome);
        FPESO = APeso;
    }
};

using TRtItemList = TObjectListOf<TRtItem>;

class TRtConfig : public TModelBase {
    NB_MODEL(TRtConfig, NoTable().Unit("Tests.RttiModels").Attributes(TAttTable("RT_CONFIG"), TAttPK("ID"), TAttPK("SIGLA")))
    NB_FIELD_ATT(int32_t, ID, NoFlags, TAttNullID())
    NB_FIELD_ATT_EX(std::string, SIGLA, NoFlags, fstString, "siglaConfig", StringValueAttribute(">>"))
    NB_FIELD_ATT(int32_t, NIVEL, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(double, VALOR, CurrencyKind, TAttNullZero(), TAttReadOnly())
    NB_FIELD_ATT_AS(double, VALIDADE, NoFlags, fstDate, StringValueAttribute("yyyy"))
    NB_FIELD(bool, ATIVO, NoFlags)
    NB_FIELD_ATT(int32_t, ID_ENTIDADE, NoFlags, JSONNameAttribute("idEntidade"),
                 TAttFK("FK_CONFIG_ENTIDADE", "ID_ENTIDADE", "PK_ENTIDADE", "ID", TRules::trCascade, TRules::trNone))
    NB_MEMBER(TModelState, ModelState, TAttNotFillAuto())
    NB_MEMBER(TExecuteProcedure, OnAfterFill, TAttNotFillAuto())
    NB_MEMBER(std::unique_ptr<TRtItemList>, ITEMS, TAttFieldRelation())
    NB_MEMBER(std::unique_ptr<TRtItem>, PRINCIPAL, TAttFieldRelation())

public:
    // As the configuration model does, the constructor makes an empty item list.
    TRtConfig() { FITEMS = std::make_unique<TRtItemList>(); }
};

// Shares field names with TRtConfig, some of other types.
class TRtConfigCopy : public TModelBase {
    NB_MODEL(TRtConfigCopy, NoTable().Unit("Tests.RttiModels"))
    NB_FIELD(std::string, ID, NoFlags)         // an integer source becomes text
    NB_FIELD(int32_t, sigla, NoFlags)          // the name in another case; a text source that is no number fails
    NB_FIELD(int64_t, NIVEL, NoFlags)
    NB_FIELD(bool, ATIVO, NoFlags)
    NB_FIELD(int32_t, RefCount, NoFlags)       // "FRefCount" is never copied
    NB_MEMBER(TModelState, ModelState)
    NB_MEMBER(std::unique_ptr<TRtItem>, PRINCIPAL)
};

enum class TRtCor { Vermelho, Verde, Azul };

class TRtWorker : public TModelBase {
    NB_MODEL(TRtWorker, NoTable()
                            .Unit("Tests.RttiModels")
                            .Method("Calc", &Self::Calc1)
                            .Method("Calc", &Self::Calc2)
                            .Method("Describe", &Self::Describe)
                            .Method("OnClick", &Self::OnClick)
                            .Constructor<TRtWorker, int32_t, std::string>("Create"))
    NB_FIELD(int32_t, TOTAL, NoFlags)
    NB_FIELD(std::string, NOME, NoFlags)
    NB_FIELD(int32_t, SOLEITURA, PropNotWritable)
    NB_FIELD(std::string, SENHA, PropNotReadable)
    NB_FIELD(int32_t, SEQ, PublicField)
    NB_FIELD_AS(double, HORA, NoFlags, fstTTime)
    NB_FIELD_AS(double, MOMENTO, NoFlags, fstDateTime)
    NB_MEMBER(TRtCor, Cor)

public:
    TRtWorker() = default;
    TRtWorker(int32_t ATotal, std::string ANome) {
        FTOTAL = ATotal;
        FNOME = std::move(ANome);
    }
    int32_t Calc1(int32_t a) { return FTOTAL = a * 10; }
    int32_t Calc2(int32_t a, int32_t b) { return FTOTAL = a + b; }
    std::string Describe() const { return FNOME + ":" + std::to_string(FTOTAL); }
    void OnClick(TMetaObject* ASender) { FNOME = ASender == this ? "clicked" : "other"; }
};

}  // namespace rtti_test
