/*
 * Writes, removes and checks the control rows of a submission. The DAO's save and delete methods
 * each build a DAO for one operation, while the writer is kept between calls and inserts many rows
 * in few statements. Its Insert has Columns set up the field list when there is none or the
 * connection has changed, turns rows into values with ControlValue, and takes from Statement a
 * prepared statement for that number of rows. Field list, statements and connection belong
 * together and are replaced together.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"

#include "Zedirivez/Constants/NoValue.h"
#include "Zedirivez/Horse/model/ModelReflection.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A column's value as SaveModel's statement writes it.
TValue ControlValue(const TFieldMeta& AField, const TEZAVODO_REMESSA_CTR_Model& ARow) {
    const TMetaObject& row = ARow;
    if (AField.IsInteger()) {
        const int64_t v = AField.Get(row).RawInt();
        // Under the null rule 0 and negative numbers become NULL; other integer columns store 0 as
        // 0 and turn only kNoValue into NULL.
        const bool nullRule = AField.Column() == "ID" || FindAttribute<TAttNullIDZeroNegative>(AField.Attributes());
        return (nullRule && v <= 0) || v == kNoValue ? TValue::Null() : TValue::Int(v);
    }
    if (AField.Kind == TFieldKind::String) {
        const std::string text = AField.Get(row).RawText();
        return text.empty() ? TValue::Null() : TValue::Text(text);
    }
    const std::string type = AField.TypeName();
    if ((type == "TDate" || type == "TDateTime") && AField.Member.Float) {
        const double v = row.*AField.Member.Float;
        // Day 0 (30/12/1899) counts as no date, and so does anything before it.
        if (v <= 0) return TValue::Null();
        return type == "TDate" ? TValue::Date(v) : TValue::DateTime(v);
    }
    // A column of another type stops the insert rather than being written wrongly; a new kind of
    // field needs its own branch above.
    throw std::logic_error("EZAVODO_REMESSA_CTR: no parameter for column " + AField.Column());
}

}  // namespace

void TEZAVODO_REMESSA_CTR_DAO::SaveModel(IConnectionPtr AConnection, TEZAVODO_REMESSA_CTR_Model& AModel) {
    try {
        TEZAVODO_REMESSA_CTR_DAO dao(std::move(AConnection));
        dao.Save(AModel, "");
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// The rows stay in the table with STATUS 3, whatever their status was; an id of 0 or less changes
// nothing.
void TEZAVODO_REMESSA_CTR_DAO::SoftDeleteByRemessa(IConnectionPtr AConnection, int32_t AIDRemessa) {
    try {
        TEZAVODO_REMESSA_CTR_DAO dao(std::move(AConnection));
        if (AIDRemessa > 0)
            dao.ExecuteSQL(" UPDATE EZAVODO_REMESSA_CTR CTR     SET CTR.STATUS = 3 WHERE CTR.EZAVODO_REMESSA_ID = " +
                           std::to_string(AIDRemessa));
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

void TEZAVODO_REMESSA_CTR_DAO::DeleteByRemessa(IConnectionPtr AConnection, int32_t AIDRemessa) {
    try {
        TEZAVODO_REMESSA_CTR_DAO dao(std::move(AConnection));
        // The guard keeps an unset id from reaching the DELETE.
        if (AIDRemessa > 0) dao.DeleteByWhere(" EZAVODO_REMESSA_ID = " + std::to_string(AIDRemessa));
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

bool TEZAVODO_REMESSA_CTR_DAO::BelongsToEntity(IConnectionPtr AConnection, int32_t AIDRemessa, int32_t AEntidade) {
    if (AIDRemessa <= 0 || AEntidade <= 0) return false;
    // Both figures come from one read. With three rows of which two are the entity's, TOTAL is 3
    // and PROPRIAS is 2, so the answer is false: every row must be the entity's. A row with a null
    // ENTIDADE_ID counts as another's.
    auto row = AConnection->GetValueFromSql(
        "SELECT COUNT(*) AS TOTAL, SUM(IIF(CTR.ENTIDADE_ID = " + std::to_string(AEntidade) +
        ", 1, 0)) AS PROPRIAS FROM EZAVODO_REMESSA_CTR CTR WHERE CTR.EZAVODO_REMESSA_ID = " +
        std::to_string(AIDRemessa));
    auto total = row.find("TOTAL");
    auto own = row.find("PROPRIAS");
    // SUM over no rows is NULL, so a submission without control rows ends here as false.
    if (total == row.end() || own == row.end() || total->second.IsNull() || own->second.IsNull()) return false;
    const long long count = std::stoll(total->second.AsText());
    return count > 0 && std::stoll(own->second.AsText()) == count;
}

void TEZAVODO_REMESSA_CTR_Writer::Columns(const IConnectionPtr& AConnection, const TEZAVODO_REMESSA_CTR_Model& ARow) {
    // The old statements go first, while FConnection still holds the connection they were prepared
    // on.
    FStatements.clear();
    FFields.clear();
    FConnection = AConnection;
    // The column list is the framework's own for this model.
    TEZAVODO_REMESSA_CTR_DAO dao(AConnection);
    FNames = dao.ColumnNames(ARow);
    const TModelMeta& meta = TEZAVODO_REMESSA_CTR_Model::Meta();
    size_t start = 0;
    while (start < FNames.size()) {
        size_t comma = FNames.find(',', start);
        if (comma == std::string::npos) comma = FNames.size();
        const std::string column = platform::text::Trim(FNames.substr(start, comma - start));
        start = comma + 1;
        if (column.empty()) continue;
        // Fields are named "F" plus the column. FFields must keep the order of FNames, because the
        // values are matched to the columns by position alone.
        const TFieldMeta* field = meta.ByName("F" + column);
        if (!field) throw std::logic_error("EZAVODO_REMESSA_CTR has no field for column " + column);
        FFields.push_back(field);
    }
}

IPreparedStatement& TEZAVODO_REMESSA_CTR_Writer::Statement(size_t ARows) {
    // One slot per row count. If Prepare throws, the slot stays empty and the next call tries
    // again.
    IPreparedStatementPtr& statement = FStatements[ARows];
    if (statement) return *statement;
    std::string sql;
    if (ARows == 1) {
        std::string markers;
        for (size_t c = 0; c < FFields.size(); ++c) markers += c == 0 ? "?" : ", ?";
        sql = "INSERT INTO EZAVODO_REMESSA_CTR (" + FNames + ") VALUES (" + markers + ")";
    } else {
        // One call for the rows: each value an input of the block, typed as its column.
        std::string inputs, inserts;
        // n runs on across the rows to keep the input names unique: with two rows of three
        // columns, the second row uses V3, V4 and V5.
        for (size_t r = 0, n = 0; r < ARows; ++r) {
            std::string values;
            for (size_t c = 0; c < FFields.size(); ++c, ++n) {
                const std::string name = "V" + std::to_string(n);
                inputs += (n == 0 ? "" : ", ") + name + " TYPE OF COLUMN EZAVODO_REMESSA_CTR." + FFields[c]->Column() +
                          " = ?";
                values += (c == 0 ? ":" : ", :") + name;
            }
            inserts += "INSERT INTO EZAVODO_REMESSA_CTR (" + FNames + ") VALUES (" + values + "); ";
        }
        sql = "EXECUTE BLOCK (" + inputs + ") AS BEGIN " + inserts + "END";
    }
    statement = FConnection->Prepare(sql);
    return *statement;
}

void TEZAVODO_REMESSA_CTR_Writer::Insert(const IConnectionPtr& AConnection,
                                         const std::vector<const TEZAVODO_REMESSA_CTR_Model*>& ARows) {
    try {
        if (ARows.empty()) return;
        // The first row settles the column list for all the rows, and it is reused until the
        // connection changes.
        if (FFields.empty() || FConnection != AConnection) Columns(AConnection, *ARows.front());
        std::vector<TValue> values;
        for (size_t first = 0; first < ARows.size(); first += RowsPerRun) {
            // The last run takes what is left: if RowsPerRun were 10, 23 rows would go as 10, 10
            // and 3, with two statements prepared.
            const size_t rows = std::min(RowsPerRun, ARows.size() - first);
            values.clear();
            values.reserve(rows * FFields.size());
            // Row by row, and within a row in FFields order, as the markers stand in the
            // statement.
            for (size_t r = first; r < first + rows; ++r)
                for (const TFieldMeta* field : FFields) values.push_back(ControlValue(*field, *ARows[r]));
            Statement(rows).Execute(values);
        }
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
