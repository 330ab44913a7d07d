// TRadOzarObject: the base of the framework's objects that compare themselves or are told apart by their
// class, as TRadOzarLibrary::ObjectEquals does, and that string lists carry beside their items.
#pragma once

#include <string>

class TRadOzarObject {
public:
    virtual ~TRadOzarObject() = default;
    // Whether AObject counts as equal to this object; by default only the object itself does.
    virtual bool Equals(const TRadOzarObject* AObject) const { return AObject == this; }
    // The name of the object's own class, without namespaces ("TValueObject").
    std::string ClassName() const;
};
