// A failure of the database keeps its class on the way up through the connection layer, context added to
// its message included, so that whoever answers it knows it for a database failure.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/db/DataSet.h"
#include "platform/db/Pool.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs three statements on a missing table through one connection; each must throw an
// EDatabaseError whose message still holds the server's "Table unknown" text.
TEST(DatabaseErrors, KeepTheirClassThroughTheConnectionLayer) {
    ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
    auto db = TLibFunctionsDatabase::newConnection();
    const struct {
        const char* name;
        std::function<void()> run;
        // Text the message must begin with; "" demands no added context.
        const char* prefix;
    } cases[] = {
        {"a statement opened as a dataset", [&] { db->GetDataSet("SELECT * FROM NBT_NO_SUCH_TABLE", true); },
         "Falha ao executar o DataSet: "},
        {"a dataset opened with its parameters",
         [&] {
             // The whole chain sits in the lambda, so the error counts whichever of its calls
             // throws it.
             db->GetDataSet("SELECT * FROM NBT_NO_SUCH_TABLE WHERE ID = :ID", false)
                 ->addParameter("ID", platform::db::TValue::Int(1))
                 .open();
         },
         ""},
        {"a statement run", [&] { db->ExecuteSql("DELETE FROM NBT_NO_SUCH_TABLE"); }, ""},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const platform::db::EDatabaseError& e) {
            const std::string message = e.what();
            // Searching back from position 0 can match only at the very start, and an empty prefix
            // gives 0 for every message.
            EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find("Table unknown"), std::string::npos) << c.name << ": " << message;
        } catch (const std::exception& e) {
            // Reached only when the exception is not an EDatabaseError, as the handler above is
            // tried first.
            ADD_FAILURE() << c.name << " lost the class of the database's error: " << e.what();
        }
    }
    // The test gives up its connection before it finalizes the pool.
    db.reset();
    platform::db::TFbPool::Finalize();
}
