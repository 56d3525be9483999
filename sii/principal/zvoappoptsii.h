#pragma once
#include "base/options/zvoappopt.h"

// The options root of ZovraSii: the framework's groups, nothing of its own (root "CONFIG").
class TZvoAppOptSii : public TZvoAppOpt {
    Q_OBJECT
public:
    Q_INVOKABLE TZvoAppOptSii() = default;
};
