/*
 * Reads a file as UTF-8 text, settling the encoding from its first bytes. The first read() runs
 * start(), which either leaves the bytes it took in head_ to be handed out first or sets up
 * utf16_. From then on read() goes straight to the file descriptor, or through transcode() when
 * utf16_ is set. Both paths share read_file(), so raw bytes leave the file in one order and none
 * is read twice.
 */
#include "sources/text_input.h"

#include <fcntl.h>
#include <unistd.h>
#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr size_t kRawChunk = 256 * 1024;
constexpr size_t kPivotUnits = 16 * 1024;

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace

// Conversion state that must outlive a single read(). Bytes from raw_pos to raw_len await
// conversion, and the pivot pointers mark UTF-16 units decoded but not yet written out. They point
// into this heap object, so moving the TextInput leaves them valid.
struct TextInput::Transcoding {
    std::unique_ptr<UConverter, ConverterClose> from;
    std::unique_ptr<UConverter, ConverterClose> to = nullptr;
    std::vector<char> raw = std::vector<char>(kRawChunk);
    size_t raw_pos = 0, raw_len = 0;
    bool file_ended = false;
    bool flushed = false;
    std::vector<UChar> pivot = std::vector<UChar>(kPivotUnits);
    UChar* pivot_source = nullptr;
    UChar* pivot_target = nullptr;
    bool first_call = true;
};

std::optional<TextInput> TextInput::open(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::error_code ec;
    // Opening a folder read-only succeeds on POSIX, so it has to be ruled out separately.
    if (!fd || std::filesystem::is_directory(path, ec)) return std::nullopt;
    return TextInput(std::move(fd));
}

TextInput::TextInput(FileDescriptor fd) : fd_(std::move(fd)) {}
TextInput::TextInput(TextInput&&) noexcept = default;
TextInput::~TextInput() = default;

ssize_t TextInput::read_file(char* buffer, size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer, capacity);
        // A signal that interrupts the call is no read error, so the call is repeated.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool TextInput::start() {
    started_ = true;
    head_.resize(4);
    size_t got = 0;
    // A mark is at most three bytes; short reads are possible on any file.
    while (got < 3) {
        const ssize_t n = read_file(head_.data() + got, 3 - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    head_.resize(got);
    // Missing bytes count as 0, so a file shorter than a mark matches none.
    const auto byte = [&](size_t i) { return i < got ? static_cast<unsigned char>(head_[i]) : 0u; };
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        head_pos_ = 3;
        return true;
    }
    const bool little = byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = byte(0) == 0xFE && byte(1) == 0xFF;
    if (!little && !big) return true;

    UErrorCode status = U_ZERO_ERROR;
    utf16_ = std::make_unique<Transcoding>();
    utf16_->from.reset(ucnv_open(little ? "UTF-16LE" : "UTF-16BE", &status));
    utf16_->to.reset(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status)) return false;
    // The byte after the mark belongs to the text.
    head_pos_ = 2;
    // The converter reads only from raw, so the third byte taken while looking for the mark must
    // go there first.
    for (size_t i = head_pos_; i < got; ++i) utf16_->raw[utf16_->raw_len++] = head_[i];
    head_pos_ = got;
    return true;
}

ssize_t TextInput::read(char* buffer, size_t capacity) {
    if (!started_ && !start()) return -1;
    if (utf16_) return transcode(buffer, capacity);
    if (head_pos_ < head_.size()) {
        // This may return fewer bytes than asked for; only 0 means the end.
        const size_t n = std::min(capacity, head_.size() - head_pos_);
        std::memcpy(buffer, head_.data() + head_pos_, n);
        head_pos_ += n;
        return static_cast<ssize_t>(n);
    }
    return read_file(buffer, capacity);
}

ssize_t TextInput::transcode(char* buffer, size_t capacity) {
    Transcoding& t = *utf16_;
    char* target = buffer;
    char* const target_limit = buffer + capacity;
    // Input that yields no output yet must not return 0, which the caller takes for the end of the
    // file.
    while (target == buffer && !t.flushed) {
        if (t.raw_pos == t.raw_len && !t.file_ended) {
            const ssize_t n = read_file(t.raw.data(), t.raw.size());
            if (n < 0) return -1;
            t.raw_pos = 0;
            t.raw_len = static_cast<size_t>(n);
            t.file_ended = n == 0;
        }
        const char* source = t.raw.data() + t.raw_pos;
        const char* const source_limit = t.raw.data() + t.raw_len;
        // The first call also resets both converters; a later reset would lose a character split
        // between two chunks.
        if (t.first_call) t.pivot_source = t.pivot_target = t.pivot.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(t.to.get(), t.from.get(), &target, target_limit, &source, source_limit, t.pivot.data(),
                       &t.pivot_source, &t.pivot_target, t.pivot.data() + t.pivot.size(), t.first_call, t.file_ended,
                       &status);
        t.first_call = false;
        t.raw_pos = static_cast<size_t>(source - t.raw.data());
        if (status == U_BUFFER_OVERFLOW_ERROR) break;  // the caller's buffer is full
        if (U_FAILURE(status)) return -1;
        // Reached only once the flushing call fitted its output; after an overflow the next read()
        // flushes on.
        if (t.file_ended) t.flushed = true;
    }
    return target - buffer;
}
