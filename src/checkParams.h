// Command-line hook of the start-up pre-check; it does nothing.
#pragma once

class TCheckParams {
public:
    static void Start() {}
};
