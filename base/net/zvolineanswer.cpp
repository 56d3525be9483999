/*
 * Collects bytes into the answer up to the first terminator, refusing any answer longer than
 * maxLength_.
 */
#include "base/net/zvolineanswer.h"

#include <cstring>

TZvoLineAnswer::TZvoLineAnswer(char terminator, size_t maxLength) : terminator_(terminator), maxLength_(maxLength) {}

bool TZvoLineAnswer::Feed(const char *data, size_t size)
{
    if (complete_ || size == 0)
        return complete_;
    // Example: Feed("ab;cd", 5) finds ';' at offset 2, appends "ab" and completes; "cd" is
    // dropped.
    const void *end = std::memchr(data, terminator_, size);
    const size_t take = end ? static_cast<size_t>(static_cast<const char *>(end) - data) : size;
    if (buffer_.size() + take > maxLength_) {
        overflow_ = true;
        complete_ = true;
        buffer_.clear();
        return true;
    }
    buffer_.append(data, take);
    complete_ = end != nullptr;
    return complete_;
}
