// TClientDataSet: an in-memory dataset that travels with a tag and optional parameters (name -> value,
// kept in the order first set) and can write itself, its parameters and its rows as a UTF-8 XML data packet:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="ID" fieldtype="i4"/>...</FIELDS>
//   <PARAMS NAME="value" .../></METADATA><ROWDATA><ROW ID="1" .../>...</ROWDATA></DATAPACKET>
// Field types: i2, i4, i8, r8, fixed (exact decimals, DECIMALS and WIDTH), string (WIDTH), bin.hex with
// SUBTYPE "Text" (text blobs, as UTF-8) or "Binary" (bytes, in hexadecimal), date ("yyyymmdd"), time
// ("hh:nn:sszzz"), datetime ("yyyymmddThh:nn:sszzz"), boolean ("TRUE"/"FALSE"). Numbers use "." before the
// decimals. A NULL value is left out of its row; texts are escaped for attribute values.
#pragma once

#include "platform/db/DataSet.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::db {

class TClientDataSet : public TMemDataSet {
public:
    int Tag = 0;

    // Sets (or replaces, keeping its place) an optional parameter; names compare without regard to case.
    void SetOptionalParam(const std::string& AName, const TValue& AValue);
    // The parameter's value, or Null when it is not set.
    TValue GetOptionalParam(const std::string& AName) const;
    const std::vector<std::pair<std::string, TValue>>& OptionalParams() const { return params_; }

    // The dataset as an XML data packet.
    std::string SaveToXML() const;

private:
    std::vector<std::pair<std::string, TValue>> params_;
};

}  // namespace platform::db
