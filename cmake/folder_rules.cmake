# Checks that every folder of src/ includes only the folders it may use, so
# that the arrows between them run one way:
#   core <- sources, journals <- duplicates <- commands <- maps <- host
# and inside commands/ each command family uses only the families below it.
#
#   cmake -DSOURCE_DIR=<folder holding src/> -P cmake/folder_rules.cmake
#
# A folder may always include its own files. A subfolder of commands/ without
# a rule of its own follows the rule of commands/.

cmake_minimum_required(VERSION 3.25)

set(rules
  "core:"
  "sources:core"
  "journals:core"
  "duplicates:core sources journals"
  "commands:core sources journals duplicates commands"
  "commands/schema:core sources"
  "commands/system:core journals"
  "commands/project:core sources journals duplicates commands/schema commands/system"
  "commands/duplicates:core journals duplicates commands/project commands/schema"
  "commands/import:core sources journals duplicates commands/project commands/schema"
  "commands/screening:core journals duplicates commands/project commands/schema"
  "commands/summary:core journals duplicates commands/project"
  "commands/abstract_screening:core journals duplicates commands/project commands/schema"
  "maps:core sources journals duplicates commands"
  "host:core sources journals duplicates commands maps host"
)

set(folders "")
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts count)
  set(allowed "")
  if(count GREATER 1)
    list(GET parts 1 allowed_text)
    string(REPLACE " " ";" allowed "${allowed_text}")
  endif()
  list(APPEND folders ${folder})
  set(allowed_${folder} ${allowed})
endforeach()

# The folder of the rules that a path inside src/ falls under: the longest
# folder with a rule that the path lies in; empty when there is none.
function(folder_of path out)
  set(best "")
  foreach(folder ${folders})
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Run with -DSOURCE_DIR=<folder holding src/>.")
endif()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.S)
set(faults "")
foreach(file ${files})
  folder_of(${file} own)
  if(own STREQUAL "")
    list(APPEND faults "src/${file} lies in no folder with a rule in cmake/folder_rules.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" included "${line}")
    folder_of(${included} target)
    if(target STREQUAL "" OR target STREQUAL own)
      continue()  # a file beside it, or outside src/ (generated or a system header)
    endif()
    set(permitted FALSE)
    foreach(allowed ${allowed_${own}})
      if(target STREQUAL allowed OR target MATCHES "^${allowed}/")
        set(permitted TRUE)
      endif()
    endforeach()
    if(NOT permitted)
      list(APPEND faults "src/${file} (${own}) includes ${included} (${target})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "Folders include folders they must not use:\n  ${listed}\n"
    "Move the function to the folder it belongs to, or change the rule in cmake/folder_rules.cmake.")
endif()
