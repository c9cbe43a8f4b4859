#pragma once
// Failures are values: every function that can fail returns Result<T>, and the
// sentence inside a Failure is the exact text the user will see.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

struct Failure {
    std::string sentence;
};

// [[nodiscard]]: a failure that is ignored is a compile warning.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Failure> {
public:
    using std::expected<T, Failure>::expected;
};

using Status = Result<void>;

inline std::unexpected<Failure> fail(std::string sentence) {
    return std::unexpected(Failure{std::move(sentence)});
}

// Unwraps a Result or returns its failure from the enclosing function.
#define TRY(expr)                                                   \
    ({                                                              \
        auto&& try_result_ = (expr);                                \
        if (!try_result_) return std::unexpected(try_result_.error()); \
        std::move(*try_result_);                                    \
    })

// For Result<void>.
#define TRY_VOID(expr)                                              \
    do {                                                            \
        auto&& try_result_ = (expr);                                \
        if (!try_result_) return std::unexpected(try_result_.error()); \
    } while (0)

// Replaces a lower layer's failure with the sentence the caller's user should see.
template <class T>
Result<T> with_sentence(Result<T> result, std::string_view sentence) {
    if (!result) return fail(std::string(sentence));
    return result;
}
