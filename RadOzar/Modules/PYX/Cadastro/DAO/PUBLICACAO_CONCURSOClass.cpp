/*
 * Builds and runs the SQL for exam notices, which are addressed by a natural key of five columns
 * and not by their sequence. The static builders only compose text, turning each value into a
 * literal through the framework's formatter; the instance methods run that text on the DAO's
 * connection and raise failures again with their message. The read and the digest update share one
 * key builder, so both address the same rows. The SICAP list takes the same path through a reader
 * of its own, because its rows are of another model.
 */
#include "RadOzar/Modules/PYX/Cadastro/DAO/PUBLICACAO_CONCURSOClass.h"

#include "RadOzar/DatabaseClass.h"
#include "RadOzar/RadOzarStrings.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

namespace {

std::string F(const std::string& AValue, TTypeSTRField AMode) { return TRadOzarDatabase::FormatFieldStr(AValue, AMode); }
std::string Int(int32_t AValue) { return F(std::to_string(AValue), TTypeSTRField::tsfIntegerSQL); }
std::string Text(const std::string& AValue) { return F(AValue, TTypeSTRField::tsfStringQuotedSQL); }
// The formatter is given day-first text: 5 March 2024 goes in as "05/03/2024".
std::string Date(TDateTime AValue) { return F(TBrFormat::FormatDateTime("dd/mm/yyyy", AValue), TTypeSTRField::tsfDateSQL); }

// AIndent holds the start of each condition, from the WHERE or AND up to the equals sign, in the
// fixed order NUMERO, ANO, CONCTIPO, PCONCDATA, TIPO. The array type enforces five entries but not
// their order; a swapped pair would compare a column with another one's value. FTIPO must not be
// empty, since it would become NULL and "= NULL" matches no row.
std::string NaturalKey(const TPUBLICACAO_CONCURSOModel& p, const char* const (&AIndent)[5]) {
    return std::string(AIndent[0]) + Int(p.FNUMERO) + " " + AIndent[1] + Int(p.FANO) + " " + AIndent[2] +
           Int(p.FCONCTIPO) + " " + AIndent[3] + Date(p.FPCONCDATA) + " " + AIndent[4] + Text(p.FTIPO);
}

}  // namespace

bool TPUBLICACAO_CONCURSODAO::SavesColumn(const TFieldMeta& AField) const {
    // The column name is compared without regard to case.
    return !platform::text::SameText(AField.Column(), "EDITAL");
}

int32_t TPUBLICACAO_CONCURSODAO::NextID() {
    return TRadOzarDatabase::NextID("PUBLICACAO_CONCURSO", "SEQUENCIA", "", 1, false);
}

std::string TPUBLICACAO_CONCURSODAO::LoadByKeySQL(const TPUBLICACAO_CONCURSOModel& p) {
    static const char* const kConditions[5] = {"WHERE PC.NUMERO      = ", "  AND PC.ANO         = ",
                                               "  AND PC.CONCTIPO    = ", "  AND PC.PCONCDATA   = ",
                                               "  AND PC.TIPO        = "};
    // The alias PC must match the prefix used in kConditions.
    return std::string("SELECT PC.EDITAL, PC.ARQ_REPOSITORIO, PC.ARQ_NOMEARQPDF, PC.PCONCDATA, PC.SEQUENCIA ") +
           "FROM PUBLICACAO_CONCURSO PC " + NaturalKey(p, kConditions);
}

std::string TPUBLICACAO_CONCURSODAO::UpdateHashSQL(const TPUBLICACAO_CONCURSOModel& p) {
    static const char* const kConditions[5] = {"WHERE PC.NUMERO         = ", "  AND PC.ANO            = ",
                                               "  AND PC.CONCTIPO       = ", "  AND PC.PCONCDATA      = ",
                                               "  AND PC.TIPO           = "};
    // An empty digest is written as NULL and so clears the stored one.
    return std::string("UPDATE PUBLICACAO_CONCURSO PC ") + " SET PC.PC_HASH_ARQUIVO = " + Text(p.FPC_HASH_ARQUIVO) +
           " " + NaturalKey(p, kConditions) + " ";
}

std::unique_ptr<TPUBLICACAO_CONCURSOModel> TPUBLICACAO_CONCURSODAO::LoadByKey(const TPUBLICACAO_CONCURSOModel& AParams) {
    try {
        return LoadSQL(LoadByKeySQL(AParams));
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

bool TPUBLICACAO_CONCURSODAO::UpdateHash(const TPUBLICACAO_CONCURSOModel& AParams) {
    try {
        Database().SetSQL(UpdateHashSQL(AParams));
        Database().Execute(true, false);
        // Also reached when no notice has the key; the number of changed rows is not looked at.
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

std::string TPUBLICACAO_CONCURSODAO::SICAP_CONCURSO_SQL(const TSICAP_XML& p, bool AFormatXML) {
    auto integer = [](int32_t v) { return F(std::to_string(v), TTypeSTRField::tsfInteger); };
    // The line form leaves out DISTINCT because equal lines can belong to the file more than once,
    // and dropping repeats would damage it. The document form removes repeats and rows without
    // TIPO_ARQ. There is no ORDER BY, so the order of the lines is the one the procedure yields.
    // The procedure's arguments are positional.
    return std::string("SELECT ") + (AFormatXML ? "" : "DISTINCT ") +
           (AFormatXML ? "SEL.LINHA " : "SEL.TIPO_ARQ AS STIPO_ARQ, SEL.COD_ARQUIVO AS SCOD_ARQUIVO, SEL.NOME_DOCUMENTO ") +
           "FROM SICAP_XML_CONCURSO(" + integer(p.FIN_ENTIDADE_UG) + "," + integer(p.FIN_NUMERO) + "," +
           integer(p.FIN_ANO) + "," + integer(p.FIN_CARGAINICIAL) + "," + Text(p.FIN_TIPO) + "," +
           Int(p.FIN_UG_INDIVIDUAL) + ") SEL " + (AFormatXML ? "" : " WHERE SEL.TIPO_ARQ IS NOT NULL");
}

std::unique_ptr<TSICAP_XML_List> TPUBLICACAO_CONCURSODAO::LoadSICAP_XML_CONCURSO_List(const TSICAP_XML& AParams,
                                                                                     bool AFormatXML) {
    try {
        // The reader lives only for this call; the caller owns the returned list.
        TSICAP_XML_CONCURSO_DAO reader(Connection());
        return reader.LoadListSQL(SICAP_CONCURSO_SQL(AParams, AFormatXML));
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
