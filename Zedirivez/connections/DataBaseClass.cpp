/*
 * Builds the single FireDAC connection that TDatabase forwards its calls to, after turning away
 * the DBX driver.
 */
#include "Zedirivez/connections/DataBaseClass.h"

#include <stdexcept>

TDatabase::TDatabase(const TConnectionParams& aConnectionParams) {
    if (aConnectionParams.DriverConnection == TDriverConnection::dcDBX)
        throw std::runtime_error("Interface para DBX ainda não implementada.");
    FConnection = std::make_shared<TConnectionFireDAC>(aConnectionParams);
}
