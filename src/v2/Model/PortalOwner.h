// The rows an employee-portal token may read: a list statement of a model, when its request works as a
// portal token (TPortalSubject), is kept to the rows of that token's employee by wrapping it whole in a
// derived table with the owner's condition on its output, so that no filter of the request can widen it.
// The employee comes from the token the guard verified, never from the request's keys or body; a portal
// token whose subject names no employee reads nothing.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Constants/NoValue.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/PortalSubject.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace portal_owner {

// The verified portal token's employee for the model's request: nullopt for a request of any other
// token (or none); a portal token without an employee gives the no-value marker, which matches no row.
inline std::optional<int32_t> Employee(const TModelBase& AModel) {
    TRequestRef req = AModel.GetObjHashCode();
    if (!req.IsLive()) return std::nullopt;
    const TVerifiedToken* verified = TVerifiedToken::Of(*req.live);
    if (!verified) return std::nullopt;
    const auto subject = TAccessToken::Subject(verified->claims);
    if (!TPortalSubject::IsPortal(subject)) return std::nullopt;
    return TPortalSubject::EmployeeCode(subject).value_or(kNoValue);
}

// ASelect unchanged, or, for a portal token, only the rows where `condition(employee)` holds on its
// output columns (alias OWN).
inline std::string Restrict(const TModelBase& AModel, const std::string& ASelect,
                            const std::function<std::string(int32_t)>& condition) {
    const auto employee = Employee(AModel);
    if (!employee) return ASelect;
    return " SELECT OWN.* FROM ( " + ASelect + " ) OWN WHERE " + condition(*employee) + " ";
}

}  // namespace portal_owner
