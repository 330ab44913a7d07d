// TVars: process-wide objects of the server that are not tied to a request.
//
// GetServerVersion gives the executable's version text "major.minor.release.build", set by the build.
#pragma once

#include <string>

class TVars {
public:
    // Frees the process-wide objects (called when the server stops); safe to call twice.
    static void clear();
};

// The executable's version text, cached.
std::string GetServerVersion();
