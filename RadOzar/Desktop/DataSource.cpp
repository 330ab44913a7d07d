/*
 * Ties widgets to dataset fields through two dynamic properties on the widget and turns typed text
 * into a typed value in the current row. Linking stores the source and field name on the control
 * and remembers the control, so the lookup works in both directions: from source to controls and
 * from control back to source. Writing text takes a field index, not a control, so it doesn't
 * depend on any link.
 */
#include "RadOzar/Desktop/DataSource.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <QVariant>

#include <cmath>
#include <stdexcept>

using platform::db::TFieldType;
using platform::db::TValue;

void TDataSource::Link(QWidget* AControl, const std::string& AFieldName) {
    if (!AControl) return;
    AControl->setProperty("DataSource", QVariant::fromValue(static_cast<QObject*>(this)));
    AControl->setProperty("DataField", QString::fromStdString(AFieldName));
    // The properties are already set here, so linking a control again changes its field without
    // listing it twice.
    for (const auto& l : FLinks)
        if (l == AControl) return;
    FLinks.emplace_back(AControl);
}

std::vector<QWidget*> TDataSource::Links() const {
    std::vector<QWidget*> out;
    // Entries that have become null are skipped but stay in the list.
    for (const auto& l : FLinks)
        if (l) out.push_back(l.data());
    return out;
}

// Conversion follows the field's type. Unreadable text throws before the row is touched, so the
// old value stays.
void TDataSource::SetFieldText(int AField, const std::string& AText) {
    if (!DataSet || AField < 0 || AField >= DataSet->FieldCount() || DataSet->Eof())
        throw std::out_of_range("Nenhum registro ou campo para receber o valor.");
    const platform::db::TFieldDef& def = DataSet->FieldDefs()[static_cast<size_t>(AField)];
    const std::string text = platform::text::Trim(AText);
    auto refuse = [&] { throw std::invalid_argument("'" + AText + "' não é um valor válido para o campo " + def.Name); };
    TValue value;
    // Blank text becomes null except in text fields, which keep it as typed, spaces included.
    if (text.empty() && def.DataType != TFieldType::ftString && def.DataType != TFieldType::ftFixedChar &&
        def.DataType != TFieldType::ftMemo) {
        value = TValue::Null();
    } else {
        switch (def.DataType) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftLargeint: {
                int64_t n = 0;
                if (!TBrFormat::TryStrToInt64(text, n)) refuse();
                value = TValue::Int(n);
                break;
            }
            case TFieldType::ftFloat:
            case TFieldType::ftBCD: {
                double d = 0;
                if (!TBrFormat::TryStrToFloat(text, d)) refuse();
                // The decimal is held as a scaled integer: with Scale 2, 0.29 * 100 gives
                // 28.999..., which rounding makes 29 with exponent -2; truncation would store
                // 0.28.
                if (def.DataType == TFieldType::ftBCD)
                    value = TValue::Decimal(static_cast<int64_t>(std::llround(d * std::pow(10.0, def.Scale))), -def.Scale);
                else
                    value = TValue::Float(d);
                break;
            }
            case TFieldType::ftDate:
            case TFieldType::ftDateTime: {
                TDateTime d = 0;
                if (!TBrFormat::TryStrToDateTime(text, d)) refuse();
                // A date field drops the time of day: 45000.75 becomes 45000.
                value = def.DataType == TFieldType::ftDate ? TValue::Date(std::floor(d)) : TValue::DateTime(d);
                break;
            }
            case TFieldType::ftTime: {
                TDateTime t = 0;
                if (!TBrFormat::TryStrToTime(text, t)) refuse();
                value = TValue::Time(t);
                break;
            }
            case TFieldType::ftBoolean: {
                const std::string u = platform::text::Upper(text);
                if (u == "TRUE" || u == "1" || u == "S" || u == "SIM") value = TValue::Bool(true);
                else if (u == "FALSE" || u == "0" || u == "N" || u == "NAO" || u == "NÃO") value = TValue::Bool(false);
                else refuse();
                break;
            }
            case TFieldType::ftBlob: value = TValue::Bytes(AText); break;
            default: value = TValue::Text(AText); break;
        }
    }
    DataSet->Row(DataSet->RecNo()).at(static_cast<size_t>(AField)) = value;
}

TDataSource* TDataSource::Of(const QWidget* AControl) {
    if (!AControl) return nullptr;
    // Gives nullptr when the property is unset or holds another kind of object.
    return dynamic_cast<TDataSource*>(AControl->property("DataSource").value<QObject*>());
}
