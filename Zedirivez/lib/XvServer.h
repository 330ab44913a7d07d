// TXvServer: the link to the product's client settings and the legacy application server.
//
// Class methods only; the state lives for the whole process. The development-machine answer flag is
// false until the check has run.
#pragma once

#include <atomic>
#include <string>

class TXvServer {
public:
    // Whether this computer is one of the maker's development machines (checked once per process).
    static bool IsMaquinaOrvane();
    // The answer flag of the check, without starting it.
    static bool IsMaquinaOrvaneFlag() { return FIsMaquinaOrvane.load(); }
    // This installation's entity code.
    static int getCodigoEntidade();
    // The folder of the product's file repository.
    static std::string pathRepositorio();
    // Re-reads the database connection string (ACustomPath keeps the custom one in force).
    static void pathDatabase(bool ACustomPath);
    // Drops the cached client settings.
    static void clear();

private:
    static inline std::atomic<bool> FIsMaquinaOrvane{false};
};
