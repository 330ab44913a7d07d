// TLibFunctions request values: ClientIP, isMultiPartForm and getRequest/setRequest/clearRequest work on a
// live request or a snapshot alike.
#pragma once

#include "Zedirivez/types/report.h"

#include <cstdint>
#include <string>

enum class TTypeRequest : uint8_t { trQuery = 0, trHeader = 1, trParams = 2 };

namespace TLibFunctions {
std::string ClientIP(const THorseRequest& Req);
bool isMultiPartForm(const THorseRequest& AReq);
bool getRequest(TRequestRef AReq, TTypeRequest AType, const std::string& AField, std::string& AValue);
void setRequest(TRequestRef AReq, TTypeRequest AType, const std::string& AField, const std::string& AValue);
void clearRequest(TRequestRef AReq, TTypeRequest AType);
}  // namespace TLibFunctions
