#include "Zedirivez/Horse/DAO/DAOFunctions.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <cstdint>

using platform::db::TMemDataSet;

namespace {
constexpr double kFirstDate = -693593;     // 0001-01-01
constexpr double kAfterLastDate = 2958466;  // 10000-01-01
}  // namespace

std::vector<int> TDAOFunctions::Columns(const TModelMeta& AClass, const TMemDataSet& ADataSet) {
    std::vector<int> columns;
    columns.reserve(AClass.Fields.size());
    for (auto& f : AClass.Fields) columns.push_back(ADataSet.FindField(f.Column()));
    return columns;
}

void TDAOFunctions::FillRecord(TModelBase& ARecord, const TMemDataSet& ADataSet, const std::vector<int>& AColumns) {
    const auto& fields = ARecord.GetMeta().Fields;
    for (size_t i = 0; i < fields.size() && i < AColumns.size(); ++i)
        if (AColumns[i] >= 0) FillFieldAt(ADataSet, ARecord, fields[i], AColumns[i]);
}

void TDAOFunctions::FillRecord(TModelBase& ARecord, const TMemDataSet& AClientDataSet) {
    FillRecord(ARecord, AClientDataSet, Columns(ARecord.GetMeta(), AClientDataSet));
}

void TDAOFunctions::FillList(TModelListBase& AList, const TModelMeta& AClass, TMemDataSet& ADataSet) {
    AList.ModelList().reserve(AList.ModelList().size() + static_cast<size_t>(ADataSet.RecordCount()));
    const std::vector<int> columns = Columns(AClass, ADataSet);
    for (; !ADataSet.Eof(); ADataSet.Next()) {
        auto model = AClass.Create();
        FillRecord(*model, ADataSet, columns);
        AList.Add(std::move(model));
    }
}

void TDAOFunctions::FillField(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField) {
    int index = ADataSet.FindField(AField.Column());
    if (index >= 0) FillFieldAt(ADataSet, AObject, AField, index);
}

void TDAOFunctions::FillFieldAt(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField, int AIndex) {
    using TKind = TValue::TKind;
    const TValue& v = ADataSet.Value(AIndex);
    const TKind k = v.Kind();
    switch (AField.Kind) {
        case TFieldKind::String:
            if (AField.Member.Text && (k == TKind::Text || k == TKind::Bytes || k == TKind::Null)) {
                AObject.*AField.Member.Text = v.RawText();  // a null's text is empty
                return;
            }
            break;
        case TFieldKind::Integer:
        case TFieldKind::Int64:
            if ((AField.Member.Int32 || AField.Member.Int64) && (k == TKind::Int || k == TKind::Null)) {
                // The text of an integer reads back as itself when it fits the field; otherwise no value.
                int64_t n = k == TKind::Null ? kNoValue : v.RawInt();
                if (AField.Kind == TFieldKind::Integer && (n < INT32_MIN || n > INT32_MAX)) n = kNoValue;
                if (AField.Member.Int32) AObject.*AField.Member.Int32 = n < INT32_MIN || n > INT32_MAX ? kNoValue : static_cast<int32_t>(n);
                else AObject.*AField.Member.Int64 = n;
                return;
            }
            break;
        case TFieldKind::Double:
        case TFieldKind::DateTime:
            if (!AField.Member.Float) break;
            if (k == TKind::Null) return;  // an empty text is neither a number nor a date
            // Dates of the years 1 to 9999, as the database holds them.
            if ((k == TKind::Date || k == TKind::Time || k == TKind::DateTime) && v.RawFloat() >= kFirstDate &&
                v.RawFloat() < kAfterLastDate) {
                AObject.*AField.Member.Float = v.RawFloat();
                return;
            }
            if (k == TKind::Int || k == TKind::Decimal || (k == TKind::Float && (std::isnormal(v.RawFloat()) || v.RawFloat() == 0))) {
                AObject.*AField.Member.Float = v.ToDouble();
                return;
            }
            break;
        case TFieldKind::Boolean: break;
    }
    FillFieldByText(ADataSet, AObject, AField, AIndex);
}

void TDAOFunctions::FillFieldByText(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField, int AIndex) {
    const int index = AIndex;
    platform::db::TField column = ADataSet.Fields(index);
    const std::string text = column.AsString();
    switch (AField.Kind) {
        case TFieldKind::String: AField.Set(AObject, TValue::Text(text)); break;
        case TFieldKind::Integer: {
            int v = 0;
            AField.Set(AObject, TValue::Int(!column.IsNull() && TBrFormat::TryStrToInt(text, v) ? v : kNoValue));
            break;
        }
        case TFieldKind::Int64: {
            int64_t v = 0;
            AField.Set(AObject, TValue::Int(!column.IsNull() && TBrFormat::TryStrToInt64(text, v) ? v : kNoValue));
            break;
        }
        case TFieldKind::Boolean: {
            const std::string u = platform::text::Upper(text);
            double n = 0;
            if (u == "TRUE" || u == "FALSE") AField.Set(AObject, TValue::Bool(u == "TRUE"));
            else if (TBrFormat::TryStrToFloat(text, n)) AField.Set(AObject, TValue::Bool(n != 0));
            break;
        }
        case TFieldKind::Double:
        case TFieldKind::DateTime: {
            double n = 0;
            TDateTime d = 0;
            if (TBrFormat::TryStrToFloat(text, n)) AField.Set(AObject, TValue::Float(column.AsFloat()));
            else if (TBrFormat::TryStrToDateTime(text, d) || TBrFormat::TryStrToTime(text, d))
                AField.Set(AObject, TValue::DateTime(column.AsDateTime()));
            break;
        }
    }
}
