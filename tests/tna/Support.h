// Fixture rows and database reads shared by the time-and-attendance tests. Their employees and contracts
// keep to the codes 917001-917999, their secretariats and positions to 9171-9179.
#pragma once

#include "tests/fakes/ServerFixture.h"

#include <map>
#include <string>
#include <vector>

namespace tna_test {

using json = nlohmann::ordered_json;
using Row = std::map<std::string, std::string>;

constexpr int kEmployee = 917001;
constexpr int kContract = 917101;
constexpr int kOtherContract = 917102;
constexpr int kEndedContract = 917103;

// The rows of a query on an administrator connection, each column as its text.
std::vector<Row> Query(const std::string& sql);
// Removes every row of these tests, then adds the employee and its three contracts (the third ended on
// 15/03/2024).
void ResetPeople();
// A monthly (tipo 1) or other payroll of a contract.
void Payroll(int contract, int year, int month, int tipo = 1);
json Data(const httplib::Result& res);
json Rows(const httplib::Result& res);

}  // namespace tna_test
