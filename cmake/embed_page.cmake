# Run at build time (cmake -P): builds the page when its sources are present,
# then writes a C++ source that compiles every page file into the program.
#
# Inputs: PAGE_DIR (the built page), DEFAULT_PAGE_DIR (page/dist),
# PAGE_SOURCE_DIR (page/), NPM (may be empty),
# OUTPUT (the C++ file to write). The files are copied beside OUTPUT first, so
# that the compiler always finds what was embedded even if the page folder
# changes later.

function(run_npm)
  execute_process(COMMAND "${NPM}" ${ARGN}
    WORKING_DIRECTORY "${PAGE_SOURCE_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "npm ${arguments} failed in ${PAGE_SOURCE_DIR}:\n${output}")
  endif()
endfunction()

# Quoted for both the assembler and C++.
function(quote text result)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(page_dir "${PAGE_DIR}")
if(PAGE_DIR STREQUAL DEFAULT_PAGE_DIR)
  if(EXISTS "${PAGE_SOURCE_DIR}/package.json")
    if(NPM)
      if(NOT EXISTS "${PAGE_SOURCE_DIR}/node_modules")
        run_npm(ci --no-audit --no-fund)
      endif()
      run_npm(run build)
    elseif(EXISTS "${PAGE_DIR}/index.html")
      message(WARNING "npm was not found; embedding the page built earlier in ${PAGE_DIR}")
    else()
      message(FATAL_ERROR "npm is needed to build the page in ${PAGE_SOURCE_DIR}; run scripts/setup")
    endif()
  endif()
endif()

if(NOT EXISTS "${page_dir}/index.html")
  message(FATAL_ERROR "the page folder ${page_dir} has no index.html")
endif()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
set(copy_dir "${output_dir}/page")
file(REMOVE_RECURSE "${copy_dir}")
file(COPY "${page_dir}/" DESTINATION "${copy_dir}")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${copy_dir}" "${copy_dir}/*")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")  # hidden files such as .DS_Store
list(SORT files)

set(assembly "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  quote("${copy_dir}/${file}" absolute)
  quote("${file}" name)
  string(APPEND assembly
    "    .balign 16\n"
    "vantrel_page_${index}_begin:\n"
    "    .incbin ${absolute}\n"
    "vantrel_page_${index}_end:\n")
  string(APPEND entries
    "    {${name}, {vantrel_page_${index}_begin, static_cast<size_t>(vantrel_page_${index}_end - vantrel_page_${index}_begin)}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(declarations "")
math(EXPR last "${index} - 1")
foreach(i RANGE ${last})
  string(APPEND declarations
    "extern \"C\" const char vantrel_page_${i}_begin[] __attribute__((visibility(\"hidden\")));\n"
    "extern \"C\" const char vantrel_page_${i}_end[] __attribute__((visibility(\"hidden\")));\n")
endforeach()

file(WRITE "${OUTPUT}"
"// Written by cmake/embed_page.cmake from ${page_dir}; changes here are overwritten.\n"
"#include \"host/page_resources.h\"\n"
"\n"
"asm(R\"page(\n"
"    .section .rodata.vantrel_page, \"a\"\n"
"${assembly}"
"    .previous\n"
")page\");\n"
"\n"
"${declarations}"
"\n"
"std::span<const PageFile> page_files() {\n"
"    static const PageFile files[] = {\n"
"${entries}"
"    };\n"
"    return files;\n"
"}\n")
