#include "src/v2/eZavodo/AtosPessoal/DAO/RemessaLogClass.h"

#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "platform/text/SecretText.h"

#include <stdexcept>

TRemessaLog_Model& TRemessaLog_DAO::Save() {
    auto* model = static_cast<TRemessaLog_Model*>(getModel());
    if (!model) throw std::runtime_error("Registro de log não informado.");
    std::string sql = model->getDDLSave("", "");
    try {
        auto ds = Connection().GetDataSet(sql, true);
        auto& rows = ds->DataSet();
        if (!rows.IsEmpty()) {
            rows.First();
            model->Fid = rows.FieldByName("ID").AsInteger();
        }
        sql = "UPDATE EZAVODO_REMESSA_LOG LOG SET LOG.MENSAGEM = :MENSAGEM, LOG.RESPONSE_CONTENT = :RESPONSE_CONTENT "
              "WHERE LOG.ID = " + std::to_string(model->Fid);
        // A record of a failure: what eZavodo answered is kept without the secrets the calls carried.
        Connection().ExecuteSql(sql, {TValue::Text(platform::text::MaskForExit(model->Fmensagem)),
                                      TValue::Text(platform::text::MaskForExit(model->Fresponse_content))});
    } catch (const std::exception& e) {
        // The statement goes to the log, redacted; the error keeps the database's message only.
        TLibFunctions::PrintLogs(Tlogs{"[TRemessaLog_DAO.Save]", e.what(), TSqlText::Redact(sql)}, true);
        throw;
    }
    return *model;
}
