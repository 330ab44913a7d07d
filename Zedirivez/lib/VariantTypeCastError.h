// A value that cannot take the kind asked of it: the core library's Coalesce and the framework's variants.
#pragma once

#include <stdexcept>

class EVariantTypeCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
