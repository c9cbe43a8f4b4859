#pragma once
#include <memory>
#include <string>
#include <string_view>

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
