/*
 * Moves values between TValue and Firebird's message buffers. On the way in, BuildInput chooses a
 * wire type for each parameter, lays out the message and fills it, storing blob contents first so
 * that the message carries their ids. On the way out, DescribeOutput turns the metadata into
 * dataset fields, and ReadRowInto decodes one buffer using the offsets gathered by Columns,
 * fetching blobs and converting text as it meets them. Blob work runs in the transaction passed
 * in, which must be active.
 */
#include "platform/db/firebird/Attachment.h"

#include "platform/db/firebird/Dates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace platform::db {

// Server errors leave as exceptions through the status wrapper, so the loop ends on the result
// that reports no more data.
std::string TFbAttachment::TImpl::ReadBlob(ThrowStatusWrapper* st, ITransaction* t, ISC_QUAD* id) {
    IBlob* blob = att->openBlob(st, t, id, 0, nullptr);
    std::string out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        int rc = blob->getSegment(st, sizeof buf, buf, &got);
        // RESULT_SEGMENT means the segment was larger than the buffer and its rest follows: one of
        // 40000 bytes arrives as 32768 and then 7232.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) out.append(buf, got);
        else break;
    }
    blob->close(st);
    return out;
}

// The id belongs to transaction `t`, so the statement that stores it must run in the same one.
// Empty input writes no segment and still yields the id of an empty blob.
ISC_QUAD TFbAttachment::TImpl::WriteBlob(ThrowStatusWrapper* st, ITransaction* t, const std::string& bytes) {
    ISC_QUAD id;
    IBlob* blob = att->createBlob(st, t, &id, 0, nullptr);
    size_t pos = 0;
    while (pos < bytes.size()) {
        // A segment's length is a 16-bit number, so longer content is split: 70000 bytes go as
        // 32768, 32768 and 4464.
        unsigned n = static_cast<unsigned>(std::min<size_t>(32768, bytes.size() - pos));
        blob->putSegment(st, n, bytes.data() + pos);
        pos += n;
    }
    // The blob is complete once closed, which must come before its id is used in a statement.
    blob->close(st);
    return id;
}

// Works in two passes: the first sets type, length and scale of each parameter, the second writes
// the values at the offsets of the finished metadata. Returns null, with `buffer` untouched, when
// the statement has no parameters; otherwise the caller owns the returned metadata and must
// release it.
IMessageMetadata* TFbAttachment::TImpl::BuildInput(ThrowStatusWrapper* st, IStatement* stmt, ITransaction* t,
                                                   const std::vector<TValue>& params,
                                                   std::vector<unsigned char>& buffer) {
    IMessageMetadata* described = stmt->getInputMetadata(st);
    unsigned count = described->getCount(st);
    if (count != params.size()) {
        described->release();
        throw EDatabaseError("O comando espera " + std::to_string(count) + " parâmetro(s) e recebeu " +
                             std::to_string(params.size()));
    }
    if (count == 0) {
        described->release();
        return nullptr;
    }
    // The builder starts from the server's description, so whatever is not overridden below stays
    // as described.
    IMetadataBuilder* b = described->getBuilder(st);
    // Keeps the encoded bytes between the passes, so that the length declared in the first is that
    // of the bytes copied in the second.
    std::vector<std::string> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const TValue& v = params[i];
        unsigned type = described->getType(st, i) & ~1u;
        switch (v.Kind()) {
            case TValue::TKind::Null:
                // A null keeps the described type and is told by its null flag; SQL_NULL, the type
                // of a parameter that is merely tested for null, needs the nullable bit added.
                if (type == SQL_NULL) b->setType(st, i, SQL_NULL | 1);
                break;
            case TValue::TKind::Int:
                b->setType(st, i, SQL_INT64 | 1);
                b->setLength(st, i, 8);
                // The described scale must be cleared: against a NUMERIC with two decimals, a 5
                // left at scale -2 would mean 0.05.
                b->setScale(st, i, 0);
                break;
            case TValue::TKind::Decimal:
                b->setType(st, i, SQL_INT64 | 1);
                b->setLength(st, i, 8);
                // The raw integer travels with the value's own scale, and the server adapts it to
                // the column: 1234 at scale -2 is 12.34.
                b->setScale(st, i, v.Scale());
                break;
            case TValue::TKind::Float:
                b->setType(st, i, SQL_DOUBLE | 1);
                b->setLength(st, i, 8);
                b->setScale(st, i, 0);
                break;
            case TValue::TKind::Bool:
                // A parameter that is not BOOLEAN, such as a SMALLINT used as a flag, receives the
                // value as an integer.
                if (type == SQL_BOOLEAN) {
                    b->setType(st, i, SQL_BOOLEAN | 1);
                    b->setLength(st, i, 1);
                } else {
                    b->setType(st, i, SQL_INT64 | 1);
                    b->setLength(st, i, 8);
                    b->setScale(st, i, 0);
                }
                break;
            case TValue::TKind::Date:
                b->setType(st, i, SQL_TYPE_DATE | 1);
                b->setLength(st, i, 4);
                break;
            case TValue::TKind::Time:
                b->setType(st, i, SQL_TYPE_TIME | 1);
                b->setLength(st, i, 4);
                break;
            case TValue::TKind::DateTime:
                b->setType(st, i, SQL_TIMESTAMP | 1);
                b->setLength(st, i, 8);
                break;
            case TValue::TKind::Text:
            case TValue::TKind::Bytes:
                // Text is encoded for the connection, while Bytes must reach the server unchanged.
                texts[i] = v.Kind() == TValue::TKind::Text ? ToWire(v.RawText()) : v.RawText();
                if (type == SQL_BLOB) {
                    b->setType(st, i, SQL_BLOB | 1);
                    b->setLength(st, i, sizeof(ISC_QUAD));
                } else {
                    b->setType(st, i, SQL_VARYING | 1);
                    // An empty text still declares one byte of room; its length prefix, written
                    // later, says 0.
                    b->setLength(st, i, static_cast<unsigned>(std::max<size_t>(1, texts[i].size())));
                    // Character set 1 is OCTETS, which keeps the server from treating the bytes as
                    // text.
                    if (v.Kind() == TValue::TKind::Bytes) b->setCharSet(st, i, 1);
                }
                break;
        }
    }
    // Offsets and the message length exist only from here on, because they depend on all the types
    // and lengths set above.
    IMessageMetadata* meta = b->getMetadata(st);
    b->release();
    described->release();
    // Zero filling leaves the data area of null parameters in a defined state.
    buffer.assign(meta->getMessageLength(st), 0);
    unsigned char* base = buffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const TValue& v = params[i];
        unsigned char* p = base + meta->getOffset(st, i);
        // The flag is -1 for null and 0 for a value.
        auto* nullFlag = reinterpret_cast<short*>(base + meta->getNullOffset(st, i));
        *nullFlag = v.IsNull() ? -1 : 0;
        if (v.IsNull()) continue;
        // The type is read from the built metadata, not the described one, since the first pass
        // may have replaced it.
        unsigned type = meta->getType(st, i) & ~1u;
        switch (type) {
            case SQL_INT64: {
                // Int, Decimal and a Bool sent as an integer all arrive here; the scale of a
                // Decimal is already in the metadata.
                int64_t x = v.RawInt();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_DOUBLE: {
                double x = v.RawFloat();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_BOOLEAN: *p = v.RawInt() ? 1 : 0; break;
            case SQL_TYPE_DATE: {
                ISC_DATE d;
                ISC_TIME t0;
                fb::SplitDateTime(v.RawFloat(), d, t0, lib->util);
                std::memcpy(p, &d, 4);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_DATE d0;
                ISC_TIME tm;
                // Keeps the fraction of the day and puts it on day 2 (01/01/1900), an ordinary
                // date whose date part is then dropped: 45000.75 becomes 2.75, which is 18:00.
                fb::SplitDateTime(v.RawFloat() - std::floor(v.RawFloat()) + 2.0, d0, tm, lib->util);
                std::memcpy(p, &tm, 4);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                fb::SplitDateTime(v.RawFloat(), ts.timestamp_date, ts.timestamp_time, lib->util);
                std::memcpy(p, &ts, sizeof ts);
                break;
            }
            case SQL_BLOB: {
                // The content goes to the server now, ahead of the statement, and the message
                // carries just the id.
                ISC_QUAD id = WriteBlob(st, t, texts[i]);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            case SQL_VARYING: {
                // A VARYING value is a 16-bit length followed by the bytes, so "abc" is stored as
                // 3 and then three bytes.
                auto len = static_cast<unsigned short>(texts[i].size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, texts[i].data(), texts[i].size());
                break;
            }
            default: break;
        }
    }
    return meta;
}

// Replaces whatever fields `ds` had with one per output column, in the statement's order.
void TFbAttachment::TImpl::DescribeOutput(ThrowStatusWrapper* st, IMessageMetadata* meta, TMemDataSet& ds) {
    ds.Clear();
    unsigned count = meta->getCount(st);
    for (unsigned i = 0; i < count; ++i) {
        TFieldDef f;
        const char* alias = meta->getAlias(st, i);
        const char* field = meta->getField(st, i);
        // The alias names the field and OriginName keeps the column: NAME AS CUSTOMER gives Name
        // "CUSTOMER" and OriginName "NAME". An expression without either gets an empty name.
        f.Name = alias && *alias ? alias : (field ? field : "");
        const char* relation = meta->getRelation(st, i);
        f.RelationName = relation ? relation : "";
        f.OriginName = field ? field : "";
        unsigned type = meta->getType(st, i) & ~1u;
        int scale = meta->getScale(st, i);
        unsigned len = meta->getLength(st, i);
        switch (type) {
            // A negative scale marks an integer that holds decimals, so NUMERIC(9,2), stored as
            // SQL_LONG with scale -2, becomes ftBCD rather than ftInteger.
            case SQL_SHORT: f.DataType = scale < 0 ? TFieldType::ftBCD : TFieldType::ftSmallint; break;
            case SQL_LONG: f.DataType = scale < 0 ? TFieldType::ftBCD : TFieldType::ftInteger; break;
            case SQL_INT64: f.DataType = scale < 0 ? TFieldType::ftBCD : TFieldType::ftLargeint; break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: f.DataType = TFieldType::ftFloat; break;
            case SQL_TEXT: f.DataType = TFieldType::ftFixedChar; break;
            case SQL_VARYING: f.DataType = TFieldType::ftString; break;
            // Subtype 1 is text; ReadRowInto makes the same distinction, and the two must agree.
            case SQL_BLOB: f.DataType = meta->getSubType(st, i) == 1 ? TFieldType::ftMemo : TFieldType::ftBlob; break;
            case SQL_TYPE_DATE: f.DataType = TFieldType::ftDate; break;
            case SQL_TYPE_TIME: f.DataType = TFieldType::ftTime; break;
            case SQL_TIMESTAMP: f.DataType = TFieldType::ftDateTime; break;
            case SQL_BOOLEAN: f.DataType = TFieldType::ftBoolean; break;
            default: f.DataType = TFieldType::ftUnknown; break;
        }
        // Firebird's scale is a negative exponent and the field wants the number of decimals: -2
        // becomes 2.
        f.Scale = scale < 0 ? -scale : 0;
        f.Precision = f.DataType == TFieldType::ftBCD ? 18 : 0;
        // This is the length in bytes, not characters: ten characters described as UTF8 give 40.
        f.Size = static_cast<int>(len);
        ds.AddField(std::move(f));
    }
}

std::vector<TValue> TFbAttachment::TImpl::ReadRow(ThrowStatusWrapper* st, ITransaction* t,
                                                  const std::vector<fb::TColumn>& cols, const unsigned char* buf) {
    std::vector<TValue> row;
    ReadRowInto(st, t, cols, buf, row);
    return row;
}

// Reuses the values already in `row`, so one vector can serve many rows. Each column is assigned
// on every path, null included, so nothing of the previous row remains. `cols` must come from the
// metadata that laid out `buf`.
void TFbAttachment::TImpl::ReadRowInto(ThrowStatusWrapper* st, ITransaction* t, const std::vector<fb::TColumn>& cols,
                                       const unsigned char* buf, std::vector<TValue>& row) {
    row.resize(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const fb::TColumn& col = cols[i];
        TValue& v = row[i];
        const unsigned char* p = buf + col.offset;
        short isNull = 0;
        // Values are copied out with memcpy rather than read through a cast pointer, which would
        // depend on alignment and aliasing.
        std::memcpy(&isNull, buf + col.nullOffset, sizeof isNull);
        if (isNull) {
            v.AssignPlain(TValue::Null());
            continue;
        }
        const int scale = col.scale;
        switch (col.type) {
            case SQL_SHORT: {
                int16_t x;
                std::memcpy(&x, p, 2);
                // The raw integer and its scale stay together, so no decimal is rounded: 1999 at
                // scale -2 is 19.99.
                v.AssignPlain(scale < 0 ? TValue::Decimal(x, scale) : TValue::Int(x));
                break;
            }
            case SQL_LONG: {
                int32_t x;
                std::memcpy(&x, p, 4);
                v.AssignPlain(scale < 0 ? TValue::Decimal(x, scale) : TValue::Int(x));
                break;
            }
            case SQL_INT64: {
                int64_t x;
                std::memcpy(&x, p, 8);
                v.AssignPlain(scale < 0 ? TValue::Decimal(x, scale) : TValue::Int(x));
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, 4);
                v.AssignPlain(TValue::Float(static_cast<double>(x)));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, p, 8);
                v.AssignPlain(TValue::Float(x));
                break;
            }
            case SQL_TEXT: {
                const char* text = reinterpret_cast<const char*>(p);
                size_t len = col.length;
                // In OCTETS a trailing 0x20 is data, so the full declared length is kept.
                if (col.charSet == 1) {
                    v.AssignText(text, len, true);
                } else {
                    // Fixed-length text comes padded with blanks; the padding is not part of the value.
                    while (len > 0 && text[len - 1] == ' ') --len;
                    AssignFromWire(v, text, len);
                }
                break;
            }
            case SQL_VARYING: {
                unsigned short len;
                // The prefix says how many bytes count; the slot is as long as the column's
                // maximum, and what follows them is not part of the value.
                std::memcpy(&len, p, 2);
                const char* text = reinterpret_cast<const char*>(p + 2);
                if (col.charSet == 1) v.AssignText(text, len, true);
                else AssignFromWire(v, text, len);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                // The row holds just the blob's id, so each blob that is not null costs further
                // calls to the server.
                std::string bytes = ReadBlob(st, t, &id);
                v = col.subType == 1 ? TValue::Text(FromWire(bytes)) : TValue::Bytes(std::move(bytes));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                v.AssignPlain(TValue::Date(fb::DecodeDate(lib->util, d)));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME tm;
                std::memcpy(&tm, p, 4);
                v.AssignPlain(TValue::Time(fb::DecodeTime(lib->util, tm)));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, p, sizeof ts);
                // Whole days plus the fraction of a day: 01/01/2000 06:00 is 36526 + 0.25.
                v.AssignPlain(TValue::DateTime(fb::DecodeDate(lib->util, ts.timestamp_date) +
                                               fb::DecodeTime(lib->util, ts.timestamp_time)));
                break;
            }
            case SQL_BOOLEAN: v.AssignPlain(TValue::Bool(*p != 0)); break;
            // A type not handled above reads as null, whatever the buffer holds; DescribeOutput
            // reports such a column as ftUnknown.
            default: v.AssignPlain(TValue::Null()); break;
        }
    }
}

// Skips the temporary string and the conversion when the bytes are the same in UTF-8, which holds
// for a UTF-8 connection and for pure ASCII.
void TFbAttachment::TImpl::AssignFromWire(TValue& v, const char* text, size_t len) const {
    bool asIs = wire == "UTF-8";
    if (!asIs) {
        asIs = true;
        // Stops at the first byte from 0x80 up; in ISO-8859-1, for example, E7 must become the two
        // bytes C3 A7.
        for (size_t i = 0; i < len && asIs; ++i) asIs = static_cast<unsigned char>(text[i]) < 0x80;
    }
    if (asIs) {
        v.AssignText(text, len);
        return;
    }
    const std::string converted = FromWire(std::string(text, len));
    v.AssignText(converted.data(), converted.size());
}

}  // namespace platform::db
