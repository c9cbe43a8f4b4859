#include "sources/workbook/zip_package.h"

#include <zip.h>

ZipPart::~ZipPart() {
    if (file_) zip_fclose(file_);
}

int64_t ZipPart::read(char* buffer, size_t capacity) {
    return zip_fread(file_, buffer, capacity);
}

ZipPackage::~ZipPackage() {
    if (archive_) zip_discard(archive_);
}

std::optional<ZipPackage> ZipPackage::open(const std::filesystem::path& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return std::nullopt;
    return ZipPackage(archive);
}

std::optional<ZipPart> ZipPackage::open_part(std::string_view name) const {
    std::string entry(name);
    zip_int64_t index = zip_name_locate(archive_, entry.c_str(), 0);
    if (index < 0) index = zip_name_locate(archive_, entry.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return std::nullopt;
    return ZipPart(file);
}
