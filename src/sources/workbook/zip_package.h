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

class ZipPart {
public:
    explicit ZipPart(zip_file* file) : file_(file) {}
    ZipPart(ZipPart&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    ZipPart& operator=(ZipPart&&) = delete;
    ~ZipPart();

    // Fills up to `capacity` bytes; 0 at the end of the part, -1 when it is damaged.
    int64_t read(char* buffer, size_t capacity);

private:
    zip_file* file_;
};

class ZipPackage {
public:
    // Nothing when the file is not a readable zip archive.
    static std::optional<ZipPackage> open(const std::filesystem::path& path);

    ZipPackage(ZipPackage&& other) noexcept : archive_(std::exchange(other.archive_, nullptr)) {}
    ZipPackage& operator=(ZipPackage&&) = delete;
    ~ZipPackage();

    // Part names are matched without regard to case, as package part names are.
    // Nothing when the package has no such part or it cannot be opened.
    std::optional<ZipPart> open_part(std::string_view name) const;

private:
    explicit ZipPackage(zip* archive) : archive_(archive) {}
    zip* archive_;
};
