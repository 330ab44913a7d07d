// Every product family's statements against the procedures of the test database (built from db/), at every
// level of its queries (AtosPessoalSchema.h). A sample schema that drifts from its declaration fails here.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/ezavodo/AtosPessoalSchema.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

TEST(FamilySchema, EveryQueryReadsWhatItsProcedureTakesAndGives) {
    ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird";
    auto db = TLibFunctionsDatabase::newConnection();
    std::vector<const TAtosPessoalQuery*> queries;
    for (const auto* family : TAtosPessoalFamilies::Product()) atospessoal_schema::Queries(family->Query(), queries);
    ASSERT_GT(queries.size(), TAtosPessoalFamilies::Product().size());
    for (const auto* query : queries) atospessoal_schema::CheckQuery(*db, *query);
}
