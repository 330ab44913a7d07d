// In-memory datasets: the rows of one query, read into memory, with named, typed fields. NULL is kept
// apart from 0 and "". A cursor (First/Next/Eof) walks the rows; fields are found by name without
// regard to case. Text is UTF-8.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::db {

enum class TFieldType {
    ftUnknown,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBCD,  // exact decimal: an integer with a scale
    ftString,
    ftFixedChar,
    ftMemo,  // text blob
    ftBlob,  // binary blob
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean
};

// One value of a row or a parameter.
class TValue {
public:
    enum class TKind { Null, Int, Float, Decimal, Text, Bytes, Date, Time, DateTime, Bool };

    TValue() = default;
    static TValue Null() { return TValue(); }
    static TValue Int(int64_t v) { TValue x; x.kind_ = TKind::Int; x.i_ = v; return x; }
    static TValue Float(double v) { TValue x; x.kind_ = TKind::Float; x.f_ = v; return x; }
    // unscaled * 10^scale (scale <= 0)
    static TValue Decimal(int64_t unscaled, int scale) { TValue x; x.kind_ = TKind::Decimal; x.i_ = unscaled; x.scale_ = scale; return x; }
    static TValue Text(std::string v) { TValue x; x.kind_ = TKind::Text; x.s_ = std::move(v); return x; }
    static TValue Bytes(std::string v) { TValue x; x.kind_ = TKind::Bytes; x.s_ = std::move(v); return x; }
    static TValue Date(TDateTime v) { TValue x; x.kind_ = TKind::Date; x.f_ = v; return x; }
    static TValue Time(TDateTime v) { TValue x; x.kind_ = TKind::Time; x.f_ = v; return x; }
    static TValue DateTime(TDateTime v) { TValue x; x.kind_ = TKind::DateTime; x.f_ = v; return x; }
    static TValue Bool(bool v) { TValue x; x.kind_ = TKind::Bool; x.i_ = v ? 1 : 0; return x; }

    // The value replaced in place, its text's room kept for the next text: by one without text (a number,
    // date, Boolean or null), or by a text (bytes when `bytes` is set).
    void AssignPlain(const TValue& v) {
        kind_ = v.kind_;
        i_ = v.i_;
        f_ = v.f_;
        scale_ = v.scale_;
        s_.clear();
    }
    void AssignText(const char* data, size_t size, bool bytes = false) {
        kind_ = bytes ? TKind::Bytes : TKind::Text;
        i_ = 0;
        f_ = 0;
        scale_ = 0;
        s_.assign(data, size);
    }

    TKind Kind() const { return kind_; }
    bool IsNull() const { return kind_ == TKind::Null; }

    // Raw accessors (no conversion between text and numbers).
    int64_t RawInt() const { return i_; }
    double RawFloat() const { return f_; }
    int Scale() const { return scale_; }
    const std::string& RawText() const { return s_; }
    // The text form that the data-access components give (Brazilian number and date formats; "" for null).
    std::string AsText() const;

    // Numeric value as a double (Int, Float, Decimal, Bool, dates); 0 for Null.
    double ToDouble() const;
    // Numeric value as an integer, rounded toward zero; 0 for Null.
    int64_t ToInt64() const;

private:
    TKind kind_ = TKind::Null;
    int64_t i_ = 0;
    double f_ = 0;
    int scale_ = 0;
    std::string s_;
};

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;       // characters of text fields, bytes otherwise
    int Precision = 0;  // digits of exact decimals
    int Scale = 0;      // decimals (positive) of exact decimals
    std::string RelationName = {};  // "= {}": a brace list that ends before them leaves them empty
    std::string OriginName = {};

    bool operator==(const TFieldDef&) const = default;
};

class TMemDataSet;

// A field of the current row, read as the data-access components read it: AsString writes numbers and
// dates with the Brazilian formatter; AsInteger and AsFloat read text with it and throw on bad text.
class TField {
public:
    TField(const TMemDataSet* ds, int index) : ds_(ds), index_(index) {}
    const std::string& FieldName() const;
    TFieldType DataType() const;
    const TValue& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

private:
    const TMemDataSet* ds_;
    int index_;
};

class TMemDataSet {
public:
    std::vector<TFieldDef>& FieldDefs() { return fields_; }
    const std::vector<TFieldDef>& FieldDefs() const { return fields_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // Index of a field by name (without regard to case), or -1.
    int FindField(const std::string& name) const;
    // Adds a field; a name already present gets "_1", "_2", ... appended.
    int AddField(TFieldDef def);

    void AppendRow(std::vector<TValue> row) { rows_.push_back(std::move(row)); }
    // Drops the rows from `count` on.
    void TruncateRows(int count) {
        if (count >= 0 && count < RecordCount()) rows_.resize(static_cast<size_t>(count));
    }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    const std::vector<TValue>& Row(int index) const { return rows_.at(static_cast<size_t>(index)); }
    std::vector<TValue>& Row(int index) { return rows_.at(static_cast<size_t>(index)); }

    // Cursor.
    void First() { recNo_ = 0; }
    void Next() { if (recNo_ < RecordCount()) ++recNo_; }
    bool Eof() const { return recNo_ >= RecordCount(); }
    int RecNo() const { return recNo_; }
    void SetRecNo(int n) { recNo_ = n; }

    // The value of a field in the current row; throws when the field or the row does not exist.
    const TValue& Value(int field) const;
    const TValue& Value(const std::string& fieldName) const;
    // Throws "Field 'NAME' not found" for an unknown name.
    TField FieldByName(const std::string& name) const;
    TField Fields(int index) const { return TField(this, index); }
    bool Truncated() const { return truncated_; }
    void SetTruncated(bool v) { truncated_ = v; }
    void Clear() { fields_.clear(); rows_.clear(); recNo_ = 0; index_.clear(); truncated_ = false; }

private:
    // Index of a field by name; throws "Field 'NAME' not found" for an unknown name.
    int RequireField(const std::string& name) const;

    std::vector<TFieldDef> fields_;
    std::vector<std::vector<TValue>> rows_;
    std::map<std::string, int> index_;  // upper-cased name -> field
    int recNo_ = 0;
    bool truncated_ = false;
};

class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform::db
