// What the API document shows of the entities that its declarations do not tell: a real row of the demo
// database for each table's save (the members the demo's row sets), what a save does beyond writing, and
// the shapes of the product's date members that are texts without a declared date kind.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace entity_document {

// The members of the demo's row of the table under ABasePath ("api/v2/nimbrel/pyx/tbl_faltas"); null when
// the table has none.
nlohmann::ordered_json Example(const std::string& ABasePath);
// What a save of the table does besides writing (TSwaggerDoc's side-effect words).
std::vector<std::string> SaveEffects(const std::string& ABasePath);
// Tells the document the date shapes of the product's text members that hold dates (once).
void DescribeDates();

}  // namespace entity_document
