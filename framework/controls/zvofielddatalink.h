#pragma once
#include "platform/dataset/fielddatalink.h"

#include <functional>

// The field data link of the framework's data controls: it also tells its control when the
// dataset's fields were laid out again, so captions taken from the field follow it.
class TZvoFieldDataLink : public TFieldDataLink {
public:
    std::function<void()> OnLayoutChange;

protected:
    void LayoutChanged() override;
};
