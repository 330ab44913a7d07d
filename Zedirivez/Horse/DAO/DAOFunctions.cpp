/*
 * Moves the values of a dataset's current row into model members, or straight into JSON text.
 * Columns matches fields to column indexes once, and the row functions reuse that list for each
 * row. PlainFill decides how one value converts; FillFieldAt and AppendRecordJson both act on its
 * decision, which keeps a directly written row equal to one written from a filled model. For a
 * value that is not plain, FillFieldAt goes on to FillFieldByText, while AppendRecordJson gives
 * the row back to its caller. Of the functions below only FillList moves the dataset, so the
 * caller positions it first.
 */
#include "Zedirivez/Horse/DAO/DAOFunctions.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <cstdint>

using platform::db::TMemDataSet;

namespace {
// Day counts with day 0 at 1899-12-30. The upper bound is exclusive, so a time on the last day,
// such as 2958465.75, is still in range.
constexpr double kFirstDate = -693593;     // 0001-01-01
constexpr double kAfterLastDate = 2958466;  // 10000-01-01
}  // namespace

// The result runs parallel to AClass.Fields: entry i belongs to field i, with -1 kept for a
// missing column so that later entries do not shift.
std::vector<int> TDAOFunctions::Columns(const TModelMeta& AClass, const TMemDataSet& ADataSet) {
    std::vector<int> columns;
    columns.reserve(AClass.Fields.size());
    for (auto& f : AClass.Fields) columns.push_back(ADataSet.FindField(f.Column()));
    return columns;
}

// AColumns must come from the same class's metadata, since the two lists are matched by position
// alone. A field without a column keeps the value the record already has.
void TDAOFunctions::FillRecord(TModelBase& ARecord, const TMemDataSet& ADataSet, const std::vector<int>& AColumns) {
    const auto& fields = ARecord.GetMeta().Fields;
    for (size_t i = 0; i < fields.size() && i < AColumns.size(); ++i)
        if (AColumns[i] >= 0) FillFieldAt(ADataSet, ARecord, fields[i], AColumns[i]);
}

// Looks the columns up again on each call, which suits a single row; loops over many rows pass a
// prepared list instead.
void TDAOFunctions::FillRecord(TModelBase& ARecord, const TMemDataSet& AClientDataSet) {
    FillRecord(ARecord, AClientDataSet, Columns(ARecord.GetMeta(), AClientDataSet));
}

// Adds to what the list already holds and leaves the dataset at its end. The reserve counts the
// dataset's records, even when the current row is not the first.
void TDAOFunctions::FillList(TModelListBase& AList, const TModelMeta& AClass, TMemDataSet& ADataSet) {
    AList.ModelList().reserve(AList.ModelList().size() + static_cast<size_t>(ADataSet.RecordCount()));
    const std::vector<int> columns = Columns(AClass, ADataSet);
    for (; !ADataSet.Eof(); ADataSet.Next()) {
        auto model = AClass.Create();
        FillRecord(*model, ADataSet, columns);
        AList.Add(std::move(model));
    }
}

// A column that the dataset lacks is no error: the member stays as it is.
void TDAOFunctions::FillField(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField) {
    int index = ADataSet.FindField(AField.Column());
    if (index >= 0) FillFieldAt(ADataSet, AObject, AField, index);
}

namespace {

// How a value goes into a field's member without its text: the member keeps what it holds, or takes an
// integer, a floating value, the value's text or a Boolean; ByText when the conversion goes through the
// column's text (FillFieldByText), which the others give the same result as.
enum class TPlainFill { ByText, Keep, Integer, Float, Text, Boolean };

// Changes no model. AInteger is set only for Integer and Boolean, AFloat only for Float; after any
// other result they hold what the caller put there. A field whose matching member pointer is not
// set goes ByText.
TPlainFill PlainFill(const TFieldMeta& AField, const TValue& v, int64_t& AInteger, double& AFloat) {
    using TKind = TValue::TKind;
    const TKind k = v.Kind();
    switch (AField.Kind) {
        case TFieldKind::String:
            // A text member takes the column's text (a null's is empty; a date's "dd/mm/yyyy").
            return AField.Member.Text ? TPlainFill::Text : TPlainFill::ByText;
        case TFieldKind::Integer:
        case TFieldKind::Int64:
            if ((AField.Member.Int32 || AField.Member.Int64) && (k == TKind::Int || k == TKind::Null)) {
                // The text of an integer reads back as itself when it fits the field; otherwise no value.
                int64_t n = k == TKind::Null ? kNoValue : v.RawInt();
                // With 3000000000, an Integer field gets the no-value marker, while an Int64 field
                // with a 64-bit member keeps the number. A 32-bit member is held to the same range
                // whatever the field's kind, because FillFieldAt narrows the number with a cast.
                if ((AField.Kind == TFieldKind::Integer || AField.Member.Int32) && (n < INT32_MIN || n > INT32_MAX)) n = kNoValue;
                AInteger = n;
                return TPlainFill::Integer;
            }
            return TPlainFill::ByText;
        case TFieldKind::Double:
        case TFieldKind::DateTime:
            if (!AField.Member.Float) return TPlainFill::ByText;
            if (k == TKind::Null) return TPlainFill::Keep;  // an empty text is neither a number nor a date
            // Dates of the years 1 to 9999, as the database holds them.
            if ((k == TKind::Date || k == TKind::Time || k == TKind::DateTime) && v.RawFloat() >= kFirstDate &&
                v.RawFloat() < kAfterLastDate) {
                AFloat = v.RawFloat();
                return TPlainFill::Float;
            }
            // isnormal is false for zero, hence the separate test for it. NaN, infinities and
            // subnormal numbers fail both tests and go through the text, as do dates outside the
            // range above.
            if (k == TKind::Int || k == TKind::Decimal || (k == TKind::Float && (std::isnormal(v.RawFloat()) || v.RawFloat() == 0))) {
                AFloat = v.ToDouble();
                return TPlainFill::Float;
            }
            return TPlainFill::ByText;
        case TFieldKind::Boolean:
            // "True" and "False" read as themselves; an empty text sets nothing.
            if (!AField.Member.Bool) return TPlainFill::ByText;
            // Null is tested before the kind check, which would otherwise send it through the
            // text.
            if (k == TKind::Null) return TPlainFill::Keep;
            if (k != TKind::Bool) return TPlainFill::ByText;
            AInteger = v.RawInt() != 0;
            return TPlainFill::Boolean;
    }
    return TPlainFill::ByText;
}

// Tells whether RawText can be used as it stands; values of the other kinds are first turned into
// text by AsText.
bool IsRawText(const TValue& v) {
    return v.Kind() == TValue::TKind::Text || v.Kind() == TValue::TKind::Bytes || v.Kind() == TValue::TKind::Null;
}

}  // namespace

void TDAOFunctions::FillFieldAt(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField, int AIndex) {
    const TValue& v = ADataSet.Value(AIndex);
    int64_t n = 0;
    double d = 0;
    switch (PlainFill(AField, v, n, d)) {
        case TPlainFill::Keep: return;
        case TPlainFill::Integer:
            if (AField.Member.Int32) AObject.*AField.Member.Int32 = static_cast<int32_t>(n);
            else AObject.*AField.Member.Int64 = n;
            return;
        case TPlainFill::Float: AObject.*AField.Member.Float = d; return;
        case TPlainFill::Text:
            if (IsRawText(v)) AObject.*AField.Member.Text = v.RawText();
            else AObject.*AField.Member.Text = v.AsText();
            return;
        case TPlainFill::Boolean: AObject.*AField.Member.Bool = n != 0; return;
        case TPlainFill::ByText: break;
    }
    FillFieldByText(ADataSet, AObject, AField, AIndex);
}

bool TDAOFunctions::AppendRecordJson(std::string& out, const TModelBase& APrototype, const TMemDataSet& ADataSet,
                                     const std::vector<int>& AColumns, TLibRtti::TTextMemo& AMemo) {
    const TModelMeta& meta = APrototype.GetMeta();
    if (!TLibRtti::WritesMembers(meta)) return false;
    const std::vector<std::string>& heads = TLibRtti::MemberHeads(meta, AMemo);
    // Remembers where this record begins, so that a row given up halfway can be cut off without
    // touching what the caller wrote before.
    const size_t start = out.size();
    bool any = false;
    for (size_t i = 0; i < meta.Fields.size(); ++i) {
        const TFieldMeta& f = meta.Fields[i];
        const int column = i < AColumns.size() ? AColumns[i] : -1;
        if (column < 0) {  // the member as a new model has it
            if (heads[i].empty()) continue;
            out += heads[i];
            any = true;
            TLibRtti::AppendMemberJson(out, APrototype, f, &AMemo);
            continue;
        }
        const TValue& v = ADataSet.Value(column);
        int64_t n = 0;
        double d = 0;
        const TPlainFill fill = PlainFill(f, v, n, d);
        if (fill == TPlainFill::ByText) {  // a member written or not, its fill is the model's to make
            // The caller's separator, written before `start`, stays in place for the object it
            // then writes from a real model.
            out.resize(start);
            return false;
        }
        if (heads[i].empty()) continue;
        out += heads[i];
        any = true;
        switch (fill) {
            // Keep means the row sets nothing, so the member is written with the value a new model
            // has.
            case TPlainFill::Keep: TLibRtti::AppendMemberJson(out, APrototype, f, &AMemo); break;
            case TPlainFill::Integer: TLibRtti::AppendIntegerJson(out, n); break;
            case TPlainFill::Float: TLibRtti::AppendFloatJson(out, f, d, &AMemo); break;
            case TPlainFill::Text:
                if (IsRawText(v)) TLibRtti::AppendTextJson(out, v.RawText());
                else TLibRtti::AppendTextJson(out, v.AsText());
                break;
            case TPlainFill::Boolean: out += n != 0 ? "true" : "false"; break;
            case TPlainFill::ByText: break;
        }
    }
    // The opening brace is added here only when no head was written; otherwise it comes with the
    // first head. This works because a row that is completed writes every non-empty head.
    if (!any) out += '{';  // no member written
    out += '}';
    return true;
}

void TDAOFunctions::FillFieldByText(const TMemDataSet& ADataSet, TModelBase& AObject, const TFieldMeta& AField, int AIndex) {
    const int index = AIndex;
    platform::db::TField column = ADataSet.Fields(index);
    const std::string text = column.AsString();
    switch (AField.Kind) {
        case TFieldKind::String: AField.Set(AObject, TValue::Text(text)); break;
        case TFieldKind::Integer: {
            int v = 0;
            // A null, or text that does not parse as an integer, gives the no-value marker instead
            // of leaving the member's old value.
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
            // Words are matched in any case, then numbers: "0" gives false and "2" gives true.
            // Other text, including an empty one, leaves the member unchanged.
            if (u == "TRUE" || u == "FALSE") AField.Set(AObject, TValue::Bool(u == "TRUE"));
            else if (TBrFormat::TryStrToFloat(text, n)) AField.Set(AObject, TValue::Bool(n != 0));
            break;
        }
        case TFieldKind::Double:
        case TFieldKind::DateTime: {
            double n = 0;
            TDateTime d = 0;
            // The parsed n and d serve only as tests; the stored value is read from the column
            // itself. Numbers are tried before dates for both kinds, and text that is neither
            // leaves the member as it was.
            if (TBrFormat::TryStrToFloat(text, n)) AField.Set(AObject, TValue::Float(column.AsFloat()));
            else if (TBrFormat::TryStrToDateTime(text, d) || TBrFormat::TryStrToTime(text, d))
                AField.Set(AObject, TValue::DateTime(column.AsDateTime()));
            break;
        }
    }
}
