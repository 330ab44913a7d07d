// TPYX_LEIModel: one law document of PYX_LEI (its PDF in ARQUIVO_LEI or in the file repository); and
// TSICAP_XML: the inputs of a SICAP export procedure and one row of its output. Blob columns are held as
// their bytes. Both lists own their items.
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/Modules/PYX/ModelClass.h"

// Carries law documents and SICAP export rows between the DAOs and the export controller, which
// read each declared column through a member with F in front (LEI_CODIGO as FLEI_CODIGO). A law
// model serves both as the search key and as the result of a load: the controller passes the
// current one to the DAO and puts the found one in its place. Because ARQUIVO_LEI is a string of
// its own, the PDF bytes stay usable after the DAO runs another query, unlike the blob reference
// of the notice model.
class TPYX_LEIModel : public TPYXModel {
    // TAttPK names the field by which a loaded law is recognised: the controller takes a
    // LEI_CODIGO of 0 or less as no law found.
    NB_MODEL_EXTENDS(TPYX_LEIModel, TPYXModel,
                     NoTable()
                         .Unit("RadOzar.Modules.PYX.Cadastro.Model.PYX_LEIClass")
                         .Attributes(TAttTable("PYX_LEI"), TAttPK("LEI_CODIGO")))
    NB_FIELD(std::string, LEI_EMENTA, NoFlags)
    NB_FIELD(std::string, ARQUIVO_LEI, NoFlags)
    NB_FIELD_AS(double, DATAMOD, NoFlags, fstDate)
    NB_FIELD_AS(double, LEI_DATAPUBLICACAO, NoFlags, fstDate)
    NB_FIELD_AS(double, DATA_DOCUMENTO, NoFlags, fstDate)
    NB_FIELD_AS(double, DATACADASTRO, NoFlags, fstDate)
    NB_FIELD(int32_t, LEI_NUM_MATERIA_DOE, NoFlags)
    NB_FIELD(int32_t, LEI_NUM_PAGINA_DOE, NoFlags)
    NB_FIELD(int32_t, USUARIO, NoFlags)
    NB_FIELD(int32_t, LEI_PLANOCARGO, NoFlags)
    NB_FIELD(int32_t, TIPO_APLIC, NoFlags)
    NB_FIELD(int32_t, LEI_ANO_ATO, NoFlags)
    NB_FIELD(int32_t, LEI_TIPO_ATO, NoFlags)
    NB_FIELD(int32_t, LEI_TIPO, NoFlags)
    NB_FIELD(int32_t, LEI_ANO, NoFlags)
    NB_FIELD(int32_t, LEI_CODIGO, NoFlags)
    NB_FIELD(int32_t, ARQ_REGISTRO_AUTOMATICO, NoFlags)
    NB_FIELD(int32_t, ARQ_NATUREZA, NoFlags)
    NB_FIELD(std::string, LEI_NUM, NoFlags)
    NB_FIELD(std::string, VEIC_PUBLICACAO, NoFlags)
    NB_FIELD(std::string, NUM_ACORDAO, NoFlags)
    NB_FIELD(std::string, OBSERVACAO, NoFlags)
    NB_FIELD(std::string, ARQ_REPOSITORIO, NoFlags)
    NB_FIELD(std::string, ARQ_NOMEARQPDF, NoFlags)
    NB_FIELD(std::string, LEI_HASH_ARQUIVO, NoFlags)
    NB_FIELD(std::string, LEI_DESCRICAO, NoFlags)
};

// The IN_ fields must be set before a reader runs. The controller keeps one instance as its
// request and does not reset it between readers, so inputs left from one export also reach the
// next.
class TSICAP_XML : public TPYXModel {
    // No table or key attribute is given here, since the rows come from a procedure and not from a
    // table of their own.
    NB_MODEL_EXTENDS(TSICAP_XML, TPYXModel, NoTable().Unit("RadOzar.Modules.PYX.Cadastro.Model.PYX_LEIClass"))
    NB_FIELD(int32_t, IN_ENTIDADE_UG, NoFlags)
    NB_FIELD(int32_t, IN_NUMERO, NoFlags)
    NB_FIELD(int32_t, IN_MES, NoFlags)
    NB_FIELD(int32_t, IN_ANO, NoFlags)
    NB_FIELD(int32_t, IN_CARGAINICIAL, NoFlags)
    NB_FIELD(std::string, IN_TIPO, NoFlags)
    NB_FIELD(int32_t, IN_UG_INDIVIDUAL, NoFlags)
    NB_FIELD(int32_t, IN_CONC_ANO, NoFlags)
    NB_FIELD(int32_t, IN_CONC_NUM, NoFlags)
    NB_FIELD_AS(double, IN_DT_INI_ADM, NoFlags, fstDate)
    NB_FIELD_AS(double, IN_DT_FIM_ADM, NoFlags, fstDate)
    NB_FIELD(int32_t, IN_TIPO_ADM, NoFlags)
    NB_FIELD(std::string, IN_MATRICULAS, NoFlags)
    NB_FIELD(std::string, IN_FILTRO, NoFlags)
    NB_FIELD(std::string, IN_FILE_XML, NoFlags)
    NB_FIELD(std::string, IN_FILE_XSD, NoFlags)
    NB_FIELD(int32_t, IN_EXPORT_VACANCIA_BAIXA_PORTARIA, NoFlags)
    NB_FIELD(int32_t, IN_TAG, NoFlags)
    NB_FIELD(std::string, LINHA, NoFlags)
    NB_FIELD(int32_t, TIPO_ARQ, NoFlags)
    NB_FIELD(int32_t, COD_ARQUIVO, NoFlags)
    NB_FIELD(std::string, STIPO_ARQ, NoFlags)
    NB_FIELD(std::string, SCOD_ARQUIVO, NoFlags)
    NB_FIELD(std::string, NOME_DOCUMENTO, NoFlags)
    NB_FIELD(std::string, ARQUIVO_HASH, NoFlags)
    NB_FIELD(int32_t, ESTRUTURA, NoFlags)
    // Further structure codes for the position-plan reader, each preceded by a comma (",1,2").
    NB_FIELD(std::string, FILTRO, NoFlags)
};

class TPYX_LEIModel_List : public TPYXModel_List<TPYX_LEIModel> {
public:
    // The pointer is borrowed from the list and dies with it. It is the address of a reference, so
    // it can't signal a bad Index by being null.
    TPYX_LEIModel* GetItem(int32_t Index) const { return &Items(Index); }
};

class TSICAP_XML_List : public TPYXModel_List<TSICAP_XML> {
public:
    // Borrowed as well: the controller replaces its whole list at each SICAP load, which ends
    // pointers taken from the previous one.
    TSICAP_XML* GetItem(int32_t Index) const { return &Items(Index); }
};
