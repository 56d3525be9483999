#pragma once

// Base of the objects that lists carry beside their entries; a list that owns its
// objects deletes them through this virtual destructor.
class TObject {
public:
    virtual ~TObject() = default;
};
