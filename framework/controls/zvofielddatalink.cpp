#include "framework/controls/zvofielddatalink.h"

void TZvoFieldDataLink::LayoutChanged()
{
    TFieldDataLink::LayoutChanged();
    if (OnLayoutChange)
        OnLayoutChange();
}

void TZvoFieldDataLink::Soltar()
{
    OnDataChange = nullptr;
    OnEditingChange = nullptr;
    OnUpdateData = nullptr;
    OnActiveChange = nullptr;
    OnLayoutChange = nullptr;
    SetDataSource(nullptr);
}
