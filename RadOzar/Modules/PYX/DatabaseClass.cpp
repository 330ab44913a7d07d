/*
 * Splits a database string by plain text search and answers the one part asked for; nothing is
 * opened or checked.
 */
#include "RadOzar/Modules/PYX/DatabaseClass.h"

#include <algorithm>

std::string TPYXDatabase::ExtractCommandLineDatabase(const std::string& ACommandLine,
                                                     TPYXCommandLineOptionsType ACommandLineOptionsType) {
    std::string host = "127.0.0.1", port = "3050", path = ACommandLine;
    // "srv/3051:C:\dados\base.fdb" has two colons and gives host srv, port 3051 and path
    // C:\dados\base.fdb; "srv:/dados/base.fdb" has one and stays whole as the path.
    if (std::count(ACommandLine.begin(), ACommandLine.end(), ':') > 1) {
        const size_t colon = ACommandLine.find(':');
        host = ACommandLine.substr(0, colon);
        path = ACommandLine.substr(colon + 1);
        const size_t slash = host.find('/');
        if (slash != std::string::npos) {
            port = host.substr(slash + 1);
            host = host.substr(0, slash);
        }
    }
    switch (ACommandLineOptionsType) {
        case TPYXCommandLineOptionsType::cloHost: return host;
        case TPYXCommandLineOptionsType::cloPort: return port;
        case TPYXCommandLineOptionsType::cloPath: return path;
    }
    return path;
}
