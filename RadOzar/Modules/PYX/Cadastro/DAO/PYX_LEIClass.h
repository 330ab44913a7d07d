// The law-document DAO and the readers of the four SICAP export procedures.
//
// TPYX_LEIDAO: the next document code, one document's file columns by code, the update of its hash, the
// four SICAP lists (the lines of the XML file with AFormatXML, else the distinct documents the file
// names; nullptr for no row) and the search-and-select hook of the framework dialog. The SICAP inputs
// enter the statements as literals (integers, quoted texts, quoted "mm/dd/yyyy" dates; NULL for an empty
// text); a condition handed to SearchByWhere is SQL of the calling code, never text of a request.
#pragma once

#include "RadOzar/Modules/PYX/Cadastro/Model/PYX_LEIClass.h"
#include "RadOzar/Modules/PYX/DAOClass.h"

#include <memory>

class TSICAP_XML_PLANOCARGO_DAO : public TPYXDAO<TSICAP_XML, TSICAP_XML_List> {
public:
    using TPYXDAO::TPYXDAO;
};
class TSICAP_XML_ADMISSAO_DAO : public TPYXDAO<TSICAP_XML, TSICAP_XML_List> {
public:
    using TPYXDAO::TPYXDAO;
};
class TSICAP_XML_VACANCIA_DAO : public TPYXDAO<TSICAP_XML, TSICAP_XML_List> {
public:
    using TPYXDAO::TPYXDAO;
};
class TSICAP_XML_FOLHAPAGAMENTO_DAO : public TPYXDAO<TSICAP_XML, TSICAP_XML_List> {
public:
    using TPYXDAO::TPYXDAO;
};

class TPYX_LEIDAO : public TPYXDAO<TPYX_LEIModel, TPYX_LEIModel_List> {
public:
    using TPYXDAO::TPYXDAO;

    // A save writes every column of the document but its stored PDF (ARQUIVO_LEI), which stays as it is.
    bool SavesColumn(const TFieldMeta& AField) const override;
    // The code after that of the row with the greatest code (0 for an empty table).
    int32_t NextID();
    // ARQUIVO_LEI, LEI_HASH_ARQUIVO, ARQ_REPOSITORIO, ARQ_NOMEARQPDF, LEI_DATAPUBLICACAO and LEI_CODIGO of
    // the document AParams.LEI_CODIGO (the rest at defaults); nullptr when there is none.
    std::unique_ptr<TPYX_LEIModel> LoadByKey(const TPYX_LEIModel& AParams);
    // Stores AParams.LEI_HASH_ARQUIVO (NULL when empty) in the row AParams.LEI_CODIGO.
    bool UpdateHash(const TPYX_LEIModel& AParams);

    std::unique_ptr<TSICAP_XML_List> LoadSICAP_XML_PLANOCARGO_List(const TSICAP_XML& AParams, bool AFormatXML);
    std::unique_ptr<TSICAP_XML_List> LoadSICAP_XML_ADMISSAO_List(const TSICAP_XML& AParams, bool AFormatXML);
    std::unique_ptr<TSICAP_XML_List> LoadSICAP_XML_VACANCIA_List(const TSICAP_XML& AParams, bool AFormatXML);
    std::unique_ptr<TSICAP_XML_List> LoadSICAP_XML_FOLHAPAGAMENTO_List(const TSICAP_XML& AParams, bool AFormatXML);

    // The statements of the four readers.
    static std::string SICAP_PLANOCARGO_SQL(const TSICAP_XML& AParams, bool AFormatXML);
    static std::string SICAP_ADMISSAO_SQL(const TSICAP_XML& AParams, bool AFormatXML);
    static std::string SICAP_VACANCIA_SQL(const TSICAP_XML& AParams, bool AFormatXML);
    static std::string SICAP_FOLHAPAGAMENTO_SQL(const TSICAP_XML& AParams, bool AFormatXML);

    TRecSearchSelectParams SearchByWhere(const TRecSearchSelectParams& AParams, TRadOzarExDict* AResultDictionary);
};
