/*
 * Saves submission records, each call through a DAO built for it on the given connection.
 * Cancelling loads the stored record, fills in its cancel fields and saves it.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSAClass.h"

#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"

#include <stdexcept>

void TEZAVODO_REMESSA_DAO::UpdateCancel(int32_t AUser, IConnectionPtr AConnection, int32_t AIDRemessa,
                                        const std::string& AJustificativa) {
    try {
        TEZAVODO_REMESSA_DAO dao(std::move(AConnection));
        std::unique_ptr<TEZAVODO_REMESSA_Model> model = dao.Load(AIDRemessa);
        // Both a null model and one without a positive ID count as not found.
        if (!model || model->FID <= 0) return;
        // An earlier cancellation is not checked for, so a repeated call replaces its user, date
        // and reason.
        model->FCANCEL_USER = AUser;
        model->FCANCEL_DATE = TBrFormat::Now();
        model->FCANCEL_MOTIVO = AJustificativa;
        dao.Save(*model, "");
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

void TEZAVODO_REMESSA_DAO::SaveModel(IConnectionPtr AConnection, TEZAVODO_REMESSA_Model& AModel) {
    try {
        TEZAVODO_REMESSA_DAO dao(std::move(AConnection));
        dao.Save(AModel, "");
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
