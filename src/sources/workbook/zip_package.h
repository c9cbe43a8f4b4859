#pragma once
// The zip container of xlsx, xlsm, xlsb and ods workbooks. Parts are read as
// streams in chunks, so the sizes a damaged or hostile file claims for its
// parts never decide how much memory is taken.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct zip;
struct zip_file;

// The most a part may unpack to. A few megabytes of zip can unpack to
// gigabytes; reading stops here instead of spending minutes and memory on them.
// The largest sheet read (1 GB of cell text) fits with its markup; the parts
// that only list other parts (relationships, the sheets of a workbook) are
// kilobytes in any real workbook.
inline constexpr uint64_t kMaxPartBytes = uint64_t{2} << 30;
inline constexpr uint64_t kMaxListPartBytes = 64 << 20;

class ZipPart {
public:
    ZipPart(zip_file* file, uint64_t max_bytes, uint64_t claimed_size)
        : file_(file), max_bytes_(max_bytes), claimed_size_(claimed_size) {}
    ZipPart(ZipPart&& other) noexcept
        : file_(std::exchange(other.file_, nullptr)),
          max_bytes_(other.max_bytes_),
          claimed_size_(other.claimed_size_),
          unpacked_(other.unpacked_) {}
    ZipPart& operator=(ZipPart&&) = delete;
    ~ZipPart();

    static constexpr int64_t kDamaged = -1;
    static constexpr int64_t kTooLarge = -2;  // the part unpacks to more than its limit

    // Fills up to `capacity` bytes; 0 at the end of the part, kDamaged or kTooLarge.
    int64_t read(char* buffer, size_t capacity);

    // The unpacked size the zip directory states: for progress only, never
    // for deciding how much to read or hold.
    uint64_t claimed_size() const { return claimed_size_; }

private:
    zip_file* file_;
    uint64_t max_bytes_;
    uint64_t claimed_size_;
    uint64_t unpacked_ = 0;
};

class ZipPackage {
public:
    // Nothing when the file is not a readable zip archive.
    static std::optional<ZipPackage> open(const std::filesystem::path& path);

    ZipPackage(ZipPackage&& other) noexcept : archive_(std::exchange(other.archive_, nullptr)) {}
    ZipPackage& operator=(ZipPackage&&) = delete;
    ~ZipPackage();

    // Part names are matched without regard to case, as package part names are.
    // Nothing when the package has no such part or it cannot be opened. Reading
    // it stops with ZipPart::kTooLarge past `max_bytes` unpacked.
    std::optional<ZipPart> open_part(std::string_view name, uint64_t max_bytes = kMaxPartBytes) const;

private:
    explicit ZipPackage(zip* archive) : archive_(archive) {}
    zip* archive_;
};
