#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// FNV-1a over the bytes of `text`: a quick 64-bit hash for hash tables and
// fixed shuffles, the same on every machine and build (the journal tables the
// build compiles are read back with it). `basis` sets apart separate uses.
inline constexpr uint64_t kFnv1aBasis = 0xcbf29ce484222325ULL;
inline uint64_t fnv1a(std::string_view text, uint64_t basis = kFnv1aBasis) {
    uint64_t hash = basis;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// SHA-256 fed in pieces; `hex` gives 64 lower-case hexadecimal digits of the
// bytes fed so far, as often as it is asked.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    std::string hex() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string sha256_hex(std::string_view bytes);
