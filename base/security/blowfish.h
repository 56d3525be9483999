#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>

// A Blowfish key: up to 56 bytes (448 bits), of which KeyLen leading bytes count.
using TZvoBlowFishKey = std::array<uint8_t, 56>;

// The expanded key of the published Blowfish cipher (16 rounds, 64-bit blocks); encryption only.
class TZvoBlowFish {
public:
    // EZvoError when KeyLen is not 1..56.
    TZvoBlowFish(const TZvoBlowFishKey &key, int keyLen);
    // Encrypts the block (L, R) in place.
    void EncryptBlock(uint32_t &l, uint32_t &r) const;

private:
    uint32_t F(uint32_t x) const;
    uint32_t p_[18];
    uint32_t s_[4][256];
};

// The state of a block writer: the block being filled and where full blocks go.
class TZvoBlowFishStream {
public:
    TZvoBlowFishStream(const TZvoBlowFishKey &key, uint8_t keyLen, std::ostream &dest);
    virtual ~TZvoBlowFishStream() = default;
    TZvoBlowFishStream(const TZvoBlowFishStream &) = delete;
    TZvoBlowFishStream &operator=(const TZvoBlowFishStream &) = delete;

    int64_t TotalBytes() const { return totalBytes_; }

protected:
    // The eight bytes are two little-endian words (L, then R), as the service on the other side
    // reads them.
    void EncryptBuffer();

    std::unique_ptr<TZvoBlowFish> cipher_;
    uint8_t block_[8] = {};
    uint8_t blockCount_ = 0;
    int64_t totalBytes_ = 0;
    std::ostream *dest_;
};

// Encrypts what is written, block by block in ECB mode, into Dest. The last partial block is
// padded with zero bytes by Flush, which the destructor runs.
class TZvoBlowFishEncryptStream : public TZvoBlowFishStream {
public:
    using TZvoBlowFishStream::TZvoBlowFishStream;
    ~TZvoBlowFishEncryptStream() override;

    // The bytes accepted: Count, or 0 when Count is not above 0. A destination that does not
    // take a whole block raises EInOutError.
    int Write(const void *buffer, int count);
    void Flush();
};
