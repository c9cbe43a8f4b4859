// Compiles the journal indexes of the bundled lists, so that the program reads
// them in place instead of building them at its first journal match
// (src/journals/bundled_index.cpp reads the output).
//
//   compile_journal_index LISTS.bin OUTPUT.bin
//
// LISTS.bin is the compiled lists block (cmake/compile_journal_lists.py); the
// index is built by the program's own code from those very rows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/read_file.h"
#include "journals/matching.h"

namespace {

int refuse(const std::string& sentence) {
    std::fprintf(stderr, "The journal index could not be compiled: %s\n", sentence.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return refuse("usage: compile_journal_index LISTS.bin OUTPUT.bin");
    const std::optional<std::string> block = read_file(argv[1]);
    if (!block) return refuse(std::string("cannot read ") + argv[1] + ".");
    auto lists = read_compiled_lists(*block);
    if (!lists) return refuse(lists.error().sentence);
    const ReferenceLists views{lists->abdc, lists->abs, lists->scopus_sources, lists->scopus_issn, lists->ft50_titles};

    const std::string out = journal_index_block(views, lists->digests);

    const std::string temporary = std::string(argv[2]) + ".part";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    std::error_code error;
    if (!file || (std::filesystem::rename(temporary, argv[2], error), error)) {
        return refuse(std::string("cannot write ") + argv[2] + ".");
    }
    return 0;
}
