#pragma once
#include "base/core/zvoobject.h"

#include <memory>

class TIBSQL;

// What one analysis hands the parser: the query through which FROM items read the
// catalogue. It starts without database; the caller gives it a transaction before parsing.
class TSelectParserUserData : public TObject {
public:
    TSelectParserUserData();
    ~TSelectParserUserData() override;
    TSelectParserUserData(const TSelectParserUserData &) = delete;
    TSelectParserUserData &operator=(const TSelectParserUserData &) = delete;

    TIBSQL *Query() const { return query_.get(); }

private:
    std::unique_ptr<TIBSQL> query_;
};
