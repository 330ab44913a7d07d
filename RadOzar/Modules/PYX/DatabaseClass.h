// TPYXDatabase: the modules' database wrapper of the HR product, with the database-string splitter.
#pragma once

#include "RadOzar/Modules/DatabaseClass.h"

#include <string>

// Which part of a database string to answer.
enum class TPYXCommandLineOptionsType { cloHost, cloPort, cloPath };

class TPYXDatabase : public TModulesDatabase {
public:
    using TModulesDatabase::TModulesDatabase;

    // The host, port or path of "host[/port]:path". Only a string with more than one ":" names a host
    // (the text before the first ":", its port after a "/" in it); any other is taken whole as the path
    // on 127.0.0.1, port "3050", so that "C:\dados\base.fdb" is a local path.
    static std::string ExtractCommandLineDatabase(const std::string& ACommandLine,
                                                  TPYXCommandLineOptionsType ACommandLineOptionsType);
};
