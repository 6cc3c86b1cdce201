#pragma once

namespace platform::framework {

// Base of objects passed along with update hints, so that a receiver can ask for its kind
// with dynamic_cast.
class Object {
public:
    virtual ~Object() = default;
};

}  // namespace platform::framework
