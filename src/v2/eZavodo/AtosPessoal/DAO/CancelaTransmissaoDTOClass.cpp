/*
 * Turns a cancellation request into the one-row list that names the submission to cancel. The body
 * is parsed and checked first, then the submission's entity, and only then is the registration
 * code read from EZAVODO_REMESSA. Each failed step raises a message, and the single catch at the
 * end passes it on.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/CancelaTransmissaoDTOClass.h"

#include "RadOzar/RadOzarStrings.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "platform/RethrowWithMessage.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include <stdexcept>

using json = nlohmann::ordered_json;

std::unique_ptr<TCancelaTransmissaoDTO_List> TCancelaTransmissaoDTO_DAO::GetList(IConnectionPtr AConnection,
                                                                                 const TEzavodoContext& AContext,
                                                                                 const std::string& ABody) {
    try {
        // With exceptions turned off, malformed or empty text gives a discarded value, which the
        // next line turns into the message for a missing body. Valid JSON that is not an object,
        // such as [5], fails on the line after that.
        json body = json::parse(ABody, nullptr, false);
        if (body.is_discarded()) throw std::runtime_error("Dados do body não informados.");
        if (!body.is_object()) throw std::runtime_error("Invalid class typecast");
        int32_t id = 0;
        // A missing id and one of another type, such as "12" in quotes or 12.0, both leave 0 and
        // so end in the "incorreto" message below.
        if (auto it = body.find("id_remessa"); it != body.end() && it->is_number_integer()) id = it->get<int32_t>();
        std::string justificativa;
        if (auto it = body.find("justificativa"); it != body.end() && it->is_string()) justificativa = it->get<std::string>();
        if (id <= 0) throw std::runtime_error("ID da remessa incorreto.");
        // Checked before the prefix is added, since the prefixed text is never empty.
        if (justificativa.empty()) throw std::runtime_error("Obrigatório informar a justificativa.");
        const std::string user = TAtosPessoalLib::SubjectUserName(AContext.Subject);
        // Drops the first two characters of the user name: "01maria" gives "[maria] " before the
        // text, and a name of two characters or fewer gives "[] ".
        justificativa = "[" + (user.size() > 2 ? user.substr(2) : std::string()) + "] " + justificativa;
        // The submission names no unit: eZavodo is asked only as a unit of the caller's entity (the route's guard
        // checked the path's), and only for a submission whose control rows are that entity's, so that its answer
        // (a 404 included) cancels nothing of another entity's.
        if (!TEZAVODO_REMESSA_CTR_DAO::BelongsToEntity(AConnection, id, AContext.Entity))
            throw std::runtime_error("ID da remessa não localizado.");
        // The justification and the id travel through the select as constant columns, so the row
        // comes back with all three model fields. The text is the caller's and must go through
        // FormatFieldStr to become a quoted literal; the id is already an integer.
        const std::string sql = std::string(" SELECT FIRST 1 ") + "       EFR.WS_PROTOCOLO AS CODIGOREGISTRO " +
                                "     , " + TRadOzarStrings::FormatFieldStr(justificativa, TTypeSTRField::tsfStringQuotedSQL) +
                                " AS JUSTIFICATIVA " + "     , " + std::to_string(id) + " AS ID " +
                                "  FROM EZAVODO_REMESSA EFR " + " WHERE EFR.ID = " + std::to_string(id);
        auto ds = AConnection->GetDataSet(sql, true);
        auto& rows = ds->DataSet();
        // Control rows can match while EZAVODO_REMESSA has no row with this id, so the empty
        // result needs its own check.
        if (rows.IsEmpty()) throw std::runtime_error("ID da remessa não localizado.");
        auto list = std::make_unique<TCancelaTransmissaoDTO_List>();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            auto model = std::make_unique<TCancelaTransmissaoDTO_Model>();
            model->FcodigoRegistro = rows.FieldByName("CODIGOREGISTRO").AsString();
            model->Fjustificativa = rows.FieldByName("JUSTIFICATIVA").AsString();
            model->FID = rows.FieldByName("ID").AsInteger();
            list->Add(std::move(model));
        }
        return list;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
