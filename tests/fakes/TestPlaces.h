// A fresh temporary folder used as the program's config folder for one test run.
#pragma once

#include "platform/db/Firebird.h"

#include <string>

namespace testing_support {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    const std::string& Path() const { return path_; }  // ends with "/"
    std::string File(const std::string& name) const { return path_ + name; }
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

// Points the program's config folder at `dir` (and the product folder at dir + "product/"). Like
// UseTestDatabase, it first hands the product to the server, as the program does at start.
void UsePlaces(const TTempDir& dir);

// Points the data layer at the Firebird test server that the test script started (NIMBREL_TEST_FB_*):
// Firebird 3, the administrator's password, direct connections, the system identity set. False when the
// variables are missing.
bool UseTestDatabase();

// The test server's environment variable, or an empty text.
std::string TestEnv(const char* name);
// A direct attachment to the test server as SYSDBA (ISO8859_1), with these deadlines.
platform::db::TFbAttachParams TestServerAttachParams(int connectSeconds, int statementSeconds);

}  // namespace testing_support
