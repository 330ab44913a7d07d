// The public-exam notices' DAO: the next sequence, one notice's file columns by its natural key, the update
// of its file digest, and the reader of the SICAP procedure of the notices (the lines of the XML file with
// AFormatXML, else each distinct document it names once; nullptr for no row). Values enter the statements
// as literals of TRadOzarStrings::FormatFieldStr (NULL for an empty text).
#pragma once

#include "RadOzar/Modules/PYX/Cadastro/Model/PUBLICACAO_CONCURSOClass.h"
#include "RadOzar/Modules/PYX/Cadastro/Model/PYX_LEIClass.h"
#include "RadOzar/Modules/PYX/DAOClass.h"

#include <memory>

class TSICAP_XML_CONCURSO_DAO : public TPYXDAO<TSICAP_XML, TSICAP_XML_List> {
public:
    using TPYXDAO::TPYXDAO;
};

class TPUBLICACAO_CONCURSODAO : public TPYXDAO<TPUBLICACAO_CONCURSOModel, TPUBLICACAO_CONCURSOModel_List> {
public:
    using TPYXDAO::TPYXDAO;

    // A save writes every column of the notice but its stored PDF (EDITAL), which stays as it is.
    bool SavesColumn(const TFieldMeta& AField) const override;
    // The sequence after the greatest one (0 for an empty table); reserves nothing.
    int32_t NextID();
    // EDITAL, ARQ_REPOSITORIO, ARQ_NOMEARQPDF, PCONCDATA and SEQUENCIA of the first notice with the natural
    // key of AParams (the rest at defaults); nullptr when there is none.
    std::unique_ptr<TPUBLICACAO_CONCURSOModel> LoadByKey(const TPUBLICACAO_CONCURSOModel& AParams);
    // Stores AParams.PC_HASH_ARQUIVO in every notice with its natural key; True once the command ran.
    bool UpdateHash(const TPUBLICACAO_CONCURSOModel& AParams);
    std::unique_ptr<TSICAP_XML_List> LoadSICAP_XML_CONCURSO_List(const TSICAP_XML& AParams, bool AFormatXML);

    // The statements of the operations above.
    static std::string LoadByKeySQL(const TPUBLICACAO_CONCURSOModel& AParams);
    static std::string UpdateHashSQL(const TPUBLICACAO_CONCURSOModel& AParams);
    static std::string SICAP_CONCURSO_SQL(const TSICAP_XML& AParams, bool AFormatXML);
};
