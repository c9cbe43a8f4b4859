#include "sources/tex_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

#include "core/text.h"

namespace {

struct Accent {
    std::string_view command;
    char32_t combining_mark;
};

// \' \` \^ \" \~ \= \. take their letter at once; the lettered ones after
// optional white space.
constexpr std::array<Accent, 15> kAccents = {{
    {"'", 0x0301}, {"`", 0x0300}, {"^", 0x0302}, {"\"", 0x0308}, {"~", 0x0303}, {"=", 0x0304}, {".", 0x0307},
    {"u", 0x0306}, {"v", 0x030C}, {"H", 0x030B}, {"c", 0x0327}, {"k", 0x0328}, {"r", 0x030A}, {"d", 0x0323},
    {"b", 0x0331},
}};

struct NamedLetter {
    std::string_view command;
    std::string_view text;
};

constexpr std::array<NamedLetter, 13> kNamedLetters = {{
    {"ss", "\u00DF"}, {"o", "\u00F8"}, {"O", "\u00D8"}, {"ae", "\u00E6"}, {"AE", "\u00C6"}, {"oe", "\u0153"},
    {"OE", "\u0152"}, {"aa", "\u00E5"}, {"AA", "\u00C5"}, {"l", "\u0142"}, {"L", "\u0141"}, {"i", "\u0131"},
    {"j", "\u0237"},
}};

constexpr std::string_view kEscapedSpecials = "&%$#_{}";

const Accent* find_accent(std::string_view command) {
    for (const Accent& accent : kAccents) {
        if (accent.command == command) return &accent;
    }
    return nullptr;
}

const NamedLetter* find_named_letter(std::string_view command) {
    for (const NamedLetter& letter : kNamedLetters) {
        if (letter.command == command) return &letter;
    }
    return nullptr;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The width of the white-space character at `pos`, or 0. BibTeX folds only
// ASCII white space: a no-break or thin space is a character of the text and
// is kept as written.
size_t space_width(std::string_view text, size_t pos) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
}

// A letter and a combining mark as one precomposed character where Unicode has one.
std::string compose(char32_t base, char32_t mark) {
    icu::UnicodeString pair;
    pair.append(static_cast<UChar32>(base)).append(static_cast<UChar32>(mark));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    if (U_FAILURE(status)) {
        append_utf8(out, base);
        append_utf8(out, mark);
        return out;
    }
    nfc->normalize(pair, status).toUTF8String(out);
    return out;
}

class TexDecoder {
public:
    explicit TexDecoder(std::string_view raw) : raw_(raw) { out_.reserve(raw.size()); }

    std::string run() && {
        while (pos_ < raw_.size()) step();
        return std::move(out_);
    }

private:
    void step() {
        // A run of ordinary ASCII characters is copied at once, with the
        // single spaces between its words, which stay as they are.
        size_t run = pos_;
        while (run < raw_.size() &&
               (is_plain(raw_[run]) ||
                (raw_[run] == ' ' && run > pos_ && run + 1 < raw_.size() && is_plain(raw_[run + 1])))) {
            ++run;
        }
        if (run > pos_) {
            emit(raw_.substr(pos_, run - pos_));
            pos_ = run;
            return;
        }
        const char c = raw_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
        } else if (c == '\\') {
            command();
        } else if (c == '~') {
            emit("\u00A0");
            ++pos_;
        } else if (c == '-') {
            dashes();
        } else if ((c == '`' || c == '\'') && pos_ + 1 < raw_.size() && raw_[pos_ + 1] == c) {
            emit(c == '`' ? "\u201C" : "\u201D");
            pos_ += 2;
        } else if (const size_t width = space_width(raw_, pos_)) {
            pending_space_ = true;
            pos_ += width;
        } else {
            // A lone quote mark, or a non-ASCII character that is not white space.
            size_t next = pos_;
            next_code_point(raw_, next);
            emit(raw_.substr(pos_, next - pos_));
            pos_ = next;
        }
    }

    // Printable ASCII other than the characters that mean something here.
    static bool is_plain(char c) {
        static constexpr auto kPlain = [] {
            std::array<bool, 256> plain{};
            for (int u = 0x21; u < 0x7F; ++u) plain[u] = true;
            for (char special : std::string_view("{}\\~-`'")) plain[static_cast<unsigned char>(special)] = false;
            return plain;
        }();
        return kPlain[static_cast<unsigned char>(c)];
    }

    void emit(std::string_view text) {
        if (pending_space_ && !out_.empty()) out_ += ' ';
        pending_space_ = false;
        out_.append(text);
    }

    // "---" is an em dash and "--" an en dash, taken greedily from the left.
    void dashes() {
        size_t count = 0;
        while (pos_ + count < raw_.size() && raw_[pos_ + count] == '-') ++count;
        pos_ += count;
        for (; count >= 3; count -= 3) emit("\u2014");
        if (count == 2) emit("\u2013");
        if (count == 1) emit("-");
    }

    void skip_spaces() {
        while (pos_ < raw_.size()) {
            const size_t width = space_width(raw_, pos_);
            if (!width) return;
            pos_ += width;
        }
    }

    // At a backslash.
    void command() {
        const size_t start = pos_;
        if (pos_ + 1 >= raw_.size()) {
            emit("\\");
            ++pos_;
            return;
        }
        const char first = raw_[pos_ + 1];
        if (!is_ascii_letter(first)) {
            pos_ += 2;
            if (kEscapedSpecials.find(first) != std::string_view::npos) return emit(raw_.substr(start + 1, 1));
            if (const Accent* accent = find_accent(raw_.substr(start + 1, 1))) return accented(*accent, start);
            return emit(raw_.substr(start, 2));  // some other control symbol, as it stands
        }
        size_t end = pos_ + 1;
        while (end < raw_.size() && is_ascii_letter(raw_[end])) ++end;
        const std::string_view name = raw_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end;
        if (const Accent* accent = find_accent(name)) {
            skip_spaces();
            return accented(*accent, start);
        }
        if (const NamedLetter* letter = find_named_letter(name)) {
            skip_spaces();  // white space after a command word only ends the word
            return emit(letter->text);
        }
        // Any other command stays as written, with the group it takes.
        size_t kept_end = pos_;
        if (kept_end < raw_.size() && raw_[kept_end] == '{') kept_end = after_group(kept_end);
        emit(raw_.substr(start, kept_end - start));
        pos_ = kept_end;
    }

    // The position after the group opened at `open`, or the end of the value.
    size_t after_group(size_t open) const {
        int depth = 0;
        for (size_t i = open; i < raw_.size(); ++i) {
            if (raw_[i] == '{') ++depth;
            else if (raw_[i] == '}' && --depth == 0) return i + 1;
        }
        return raw_.size();
    }

    // After an accent command that began at `start`: its letter, bare or in braces.
    void accented(const Accent& accent, size_t start) {
        size_t p = pos_;
        const bool braced = p < raw_.size() && raw_[p] == '{';
        if (braced) ++p;
        char32_t base = 0;
        if (p + 1 < raw_.size() && raw_[p] == '\\' && (raw_[p + 1] == 'i' || raw_[p + 1] == 'j') &&
            (p + 2 == raw_.size() || !is_ascii_letter(raw_[p + 2]))) {
            base = static_cast<char32_t>(raw_[p + 1]);  // a dotless i or j takes the accent as a plain one
            p += 2;
        } else if (p < raw_.size() && raw_[p] != '}' && raw_[p] != '{' && raw_[p] != '\\' && !space_width(raw_, p)) {
            base = next_code_point(raw_, p);
        }
        if (!base) {
            emit(raw_.substr(start, pos_ - start));  // no letter to accent: left as it stands
            return;
        }
        if (braced && p < raw_.size() && raw_[p] == '}') ++p;
        pos_ = p;
        emit(compose(base, accent.combining_mark));
    }

    std::string_view raw_;
    size_t pos_ = 0;
    std::string out_;
    bool pending_space_ = false;
};

}  // namespace

std::string bibtex_value_text(std::string_view raw) { return TexDecoder(raw).run(); }
