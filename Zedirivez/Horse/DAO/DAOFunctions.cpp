#include "Zedirivez/Horse/DAO/DAOFunctions.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

using platform::db::TMemDataSet;

void TDAOFunctions::FillRecord(TModelBase& ARecord, const TMemDataSet& AClientDataSet) {
    for (auto& f : ARecord.GetMeta().Fields) FillField(AClientDataSet, ARecord, f);
}

void TDAOFunctions::FillList(TModelListBase& AList, const TModelMeta& AClass, TMemDataSet& ADataSet) {
    AList.ModelList().reserve(AList.ModelList().size() + static_cast<size_t>(ADataSet.RecordCount()));
    for (; !ADataSet.Eof(); ADataSet.Next()) {
        auto model = AClass.Create();
        FillRecord(*model, ADataSet);
        AList.Add(std::move(model));
    }
}

void TDAOFunctions::FillField(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField) {
    int index = ADataSet.FindField(AField.Column());
    if (index < 0) return;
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
