/*
 * Wraps libzip so that archives and their open parts close themselves and no part yields more than
 * its limit. A package hands out ZipParts, which read from its archive and so must be closed
 * before it. Moved-from objects hold null, which the destructors skip.
 */
#include "sources/workbook/zip_package.h"

#include <zip.h>

#include <algorithm>

ZipPart::~ZipPart() {
    if (file_) zip_fclose(file_);
}

int64_t ZipPart::read(char* buffer, size_t capacity) {
    if (unpacked_ >= max_bytes_) {
        // One byte more tells a part of exactly the limit from a longer one.
        char probe = 0;
        const zip_int64_t more = zip_fread(file_, &probe, 1);
        return more == 0 ? 0 : more < 0 ? kDamaged : kTooLarge;
    }
    // Never asks for more than the limit leaves, so unpacked_ cannot pass max_bytes_.
    const zip_int64_t got = zip_fread(file_, buffer, std::min<uint64_t>(capacity, max_bytes_ - unpacked_));
    if (got < 0) return kDamaged;
    unpacked_ += static_cast<uint64_t>(got);
    return got;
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

std::optional<ZipPart> ZipPackage::open_part(std::string_view name, uint64_t max_bytes) const {
    std::string entry(name);
    // The exact name is tried first, so it wins over an entry that differs only in case.
    zip_int64_t index = zip_name_locate(archive_, entry.c_str(), 0);
    if (index < 0) index = zip_name_locate(archive_, entry.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return std::nullopt;
    zip_stat_t stat;
    const bool stated = zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
                        (stat.valid & ZIP_STAT_SIZE);
    return ZipPart(file, max_bytes, stated ? stat.size : 0);
}
