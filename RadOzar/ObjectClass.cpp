/*
 * Derives an object's short class name from its runtime type, so a derived class needs no override
 * to report its own name.
 */
#include "RadOzar/ObjectClass.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string TRadOzarObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled text comes from malloc, so it must go back through free, not delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && name ? std::string(name.get()) : std::string(mangled);
    const size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}
