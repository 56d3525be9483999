#pragma once
#include "framework/core/zvocomando.h"

#include <cstdint>
#include <memory>
#include <vector>

// The stored commands of a company database, found by identifier; commands given an owner
// resolve their ID_COMANDO here.
class TZvoAppMenus {
public:
    TZvoAppMenus() = default;
    TZvoAppMenus(const TZvoAppMenus &) = delete;
    TZvoAppMenus &operator=(const TZvoAppMenus &) = delete;
    virtual ~TZvoAppMenus() = default;

    // Takes ownership; the command's IdComando is its identifier.
    TZvoComando *AddComando(std::unique_ptr<TZvoComando> comando);
    TZvoComando *GetComando(int32_t id) const;

private:
    std::vector<std::unique_ptr<TZvoComando>> comandos_;
};
