/*
 * Runs the base link's layout handling first, then notifies the owning control if it set a
 * callback.
 */
#include "framework/controls/zvofielddatalink.h"

void TZvoFieldDataLink::LayoutChanged()
{
    TFieldDataLink::LayoutChanged();
    if (OnLayoutChange)
        OnLayoutChange();
}
