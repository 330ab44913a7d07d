#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"

#include <stdexcept>

void TEZAVODO_REMESSA_CTR_DAO::SaveModel(IConnectionPtr AConnection, TEZAVODO_REMESSA_CTR_Model& AModel) {
    try {
        TEZAVODO_REMESSA_CTR_DAO dao(std::move(AConnection));
        dao.Save(AModel, "");
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void TEZAVODO_REMESSA_CTR_DAO::SoftDeleteByRemessa(IConnectionPtr AConnection, int32_t AIDRemessa) {
    try {
        TEZAVODO_REMESSA_CTR_DAO dao(std::move(AConnection));
        if (AIDRemessa > 0)
            dao.ExecuteSQL(" UPDATE EZAVODO_REMESSA_CTR CTR     SET CTR.STATUS = 3 WHERE CTR.EZAVODO_REMESSA_ID = " +
                           std::to_string(AIDRemessa));
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void TEZAVODO_REMESSA_CTR_DAO::DeleteByRemessa(IConnectionPtr AConnection, int32_t AIDRemessa) {
    try {
        TEZAVODO_REMESSA_CTR_DAO dao(std::move(AConnection));
        if (AIDRemessa > 0) dao.DeleteByWhere(" EZAVODO_REMESSA_ID = " + std::to_string(AIDRemessa));
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

bool TEZAVODO_REMESSA_CTR_DAO::BelongsToEntity(IConnectionPtr AConnection, int32_t AIDRemessa, int32_t AEntidade) {
    if (AIDRemessa <= 0 || AEntidade <= 0) return false;
    auto row = AConnection->GetValueFromSql(
        "SELECT COUNT(*) AS TOTAL, SUM(IIF(CTR.ENTIDADE_ID = " + std::to_string(AEntidade) +
        ", 1, 0)) AS PROPRIAS FROM EZAVODO_REMESSA_CTR CTR WHERE CTR.EZAVODO_REMESSA_ID = " +
        std::to_string(AIDRemessa));
    auto total = row.find("TOTAL");
    auto own = row.find("PROPRIAS");
    if (total == row.end() || own == row.end() || total->second.IsNull() || own->second.IsNull()) return false;
    const long long count = std::stoll(total->second.AsText());
    return count > 0 && std::stoll(own->second.AsText()) == count;
}
