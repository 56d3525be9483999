#pragma once
#include "base/core/zvoexception.h"

// Misuse of a dataset or a field: a closed dataset, a field that does not exist, a value
// that is missing or does not fit. The messages are the class library's.
class EDatabaseError : public EZvoError {
public:
    using EZvoError::EZvoError;
};
