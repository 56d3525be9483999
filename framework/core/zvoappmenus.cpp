#include "framework/core/zvoappmenus.h"

TZvoComando *TZvoAppMenus::AddComando(std::unique_ptr<TZvoComando> comando)
{
    comandos_.push_back(std::move(comando));
    return comandos_.back().get();
}

TZvoComando *TZvoAppMenus::GetComando(int32_t id) const
{
    for (const auto &c : comandos_)
        if (c->IdComando() == id)
            return c.get();
    return nullptr;
}
