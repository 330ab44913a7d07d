/*
 * Copies the layout of each output column out of the metadata, so that rows can be decoded without
 * asking the interface again.
 */
#include "platform/db/firebird/Columns.h"

using namespace Firebird;

namespace platform::db::fb {

std::vector<TColumn> Columns(ThrowStatusWrapper* st, IMessageMetadata* meta) {
    std::vector<TColumn> cols(meta->getCount(st));
    for (unsigned i = 0; i < cols.size(); ++i) {
        TColumn& c = cols[i];
        // The lowest bit marks a nullable column: 497 becomes 496, the plain SQL_LONG that type
        // switches compare with.
        c.type = meta->getType(st, i) & ~1u;
        c.scale = meta->getScale(st, i);
        c.subType = meta->getSubType(st, i);
        c.charSet = meta->getCharSet(st, i);
        c.length = meta->getLength(st, i);
        c.offset = meta->getOffset(st, i);
        c.nullOffset = meta->getNullOffset(st, i);
    }
    return cols;
}

}  // namespace platform::db::fb
