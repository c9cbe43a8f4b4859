/*
 * Gives a test its own uniquely named folder for as long as a TempDir lives, with free functions
 * that write and read whole files as raw bytes and locate the sample files.
 */
#pragma once
// A fresh folder per test, removed afterwards, with helpers to write files into it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/ids.h"

class TempDir {
public:
    TempDir() : path_(std::filesystem::temp_directory_path() / ("vantrel-test-" + new_uuid_v4())) {
        std::filesystem::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing; an exception leaving a
    // destructor would end the whole test run.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The stream closes on return, so the caller gets the path of a finished file. Subfolders in
    // `name` must already exist, since opening a file creates none.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const {
        auto file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path sample_path(const std::string& name) {
    return std::filesystem::path(VANTREL_SAMPLES_DIR) / name;
}
