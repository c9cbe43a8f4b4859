#pragma once
// A write that fails because the disk (or the user's quota) is full notes what
// it was saving. The layers above put their own sentence on a lower failure
// ("A project record could not be exported."), which would hide the one thing
// to do about it; the command dispatcher, seeing the note, answers "There is
// not enough free space to save …" instead. The note belongs to the thread
// that made it and is cleared at the start of every call.
#include <optional>
#include <string>
#include <string_view>

// Whether errno says that the disk or the quota is full.
bool errno_is_out_of_space();

// Notes that saving `what` ("the project", "out.csv") found no free space.
void note_out_of_space(std::string_view what);

// The note made on this thread since the last take, and clears it.
std::optional<std::string> take_out_of_space_note();

// "There is not enough free space to save {what}."
std::string out_of_space_sentence(std::string_view what);
