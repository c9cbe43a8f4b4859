#include "core/out_of_space.h"

#include <cerrno>
#include <utility>

namespace {

thread_local std::optional<std::string> out_of_space_note;

}  // namespace

bool errno_is_out_of_space() { return errno == ENOSPC || errno == EDQUOT; }

// The first note wins: it names what the call was saving when space ran out.
void note_out_of_space(std::string_view what) {
    if (!out_of_space_note) out_of_space_note = std::string(what);
}

std::optional<std::string> take_out_of_space_note() { return std::exchange(out_of_space_note, std::nullopt); }

std::string out_of_space_sentence(std::string_view what) {
    return "There is not enough free space to save " + std::string(what) + ".";
}
