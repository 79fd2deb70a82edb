# How the build is kept fast enough for CI on a two-core machine.
#
# - The project's libraries are shared, so each of the many test programs
#   links in a fraction of a second instead of copying ~100 MB of static code
#   and debug information (linking was the largest cost of a clean build).
# - Debug information goes into split .dwo files (-gsplit-dwarf): the linker
#   no longer reads and writes it.
# - ccache, when installed, serves compiles that were already done for the
#   same sources, also from another checkout (scripts/test sets its base
#   folder to the source root, so paths inside the tree do not matter).
# - Precompiled headers are available (TESSALY_PCH) but off by default: a
#   precompiled header records the checkout's absolute paths, so with it ccache
#   misses in every other checkout, and on two cores the warm build of a fresh
#   clone is what CI waits for. Measured figures are in the README.

find_program(CCACHE_PROGRAM ccache)
option(TESSALY_CCACHE "Compile through ccache when it is installed" ON)
if(CCACHE_PROGRAM AND TESSALY_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

option(TESSALY_SPLIT_DWARF "Keep debug information out of the link (-gsplit-dwarf)" ON)
if(TESSALY_SPLIT_DWARF AND NOT TESSALY_FUZZ)
  add_compile_options(-gsplit-dwarf)
endif()

# GNU ld took about 0.8 s for each test program, gold about 0.2 s: with some
# 170 programs in each of the two trees that is minutes on two cores.
# Not for the fuzz targets: clang links its sanitizer runtime statically and
# exports the runtime's interface through a dynamic list, which names
# symbols the runtime keeps local; gold warns about each of them ("Cannot
# export local symbol '__asan_…'", about a thousand lines), GNU ld does not.
option(TESSALY_GOLD "Link with gold when the compiler can" ON)
if(TESSALY_GOLD AND NOT TESSALY_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold TESSALY_HAS_GOLD)
  if(TESSALY_HAS_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

option(TESSALY_PCH "Precompile the common headers" OFF)
option(TESSALY_PCH_TESTS "Precompile the common headers of the tests" OFF)

# Headers precompiled for the data side (no Widgets).
set(TESSALY_PCH_DATA
  <algorithm> <chrono> <functional> <memory> <optional> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QJsonValue> <QList> <QNetworkAccessManager> <QNetworkReply> <QObject>
  <QPointer> <QString> <QStringList> <QTimer> <QTimeZone> <QUrl>
  <QCoro/QCoroTask> <QCoro/QCoroNetworkReply>)
# … and for the views.
set(TESSALY_PCH_VIEWS ${TESSALY_PCH_DATA}
  <QApplication> <QColor> <QFontMetricsF> <QHBoxLayout> <QLabel> <QPainter>
  <QPainterPath> <QPushButton> <QVBoxLayout> <QWidget>)
# … and for the tests and fakes.
set(TESSALY_PCH_TESTS ${TESSALY_PCH_VIEWS} <QtTest> <QSignalSpy> <QHttpServer>)

function(tessaly_precompile target)
  # No export macro is used, and a per-library "<target>_EXPORTS" definition
  # would make GCC refuse the shared precompiled header in the tests.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  if(TESSALY_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

function(tessaly_reuse_pch target from)
  if(TESSALY_PCH AND TESSALY_PCH_TESTS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# moc reads every header a file includes, Qt's and the other libraries' among
# them, only to learn their macros; a test file that includes QtTest took moc
# about two seconds, the compile of its output a tenth of that. None of the
# project's classes depends on a macro from those headers (each file's moc
# output was compared both ways; only Qt's own moc-only includes of types
# this project never puts in a signal or property differed), so moc sees the
# project's own folders only. Everything else it would have read, the
# compiler reads when it compiles moc's output.
option(TESSALY_LEAN_MOC "moc reads the project's own headers only" ON)
if(TESSALY_LEAN_MOC)
  get_target_property(TESSALY_MOC Qt6::moc LOCATION)
  set(TESSALY_LEAN_MOC_SCRIPT ${CMAKE_BINARY_DIR}/lean-moc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lean-moc.in ${TESSALY_LEAN_MOC_SCRIPT} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endif()

# Every target below `dir` runs its moc through the script above.
function(tessaly_use_lean_moc dir)
  if(NOT TESSALY_LEAN_MOC)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${TESSALY_LEAN_MOC_SCRIPT})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    tessaly_use_lean_moc(${subdir})
  endforeach()
endfunction()

# With TESSALY_SOURCE_GROUPS (scripts/test turns it on) the sources of each
# folder compile as a few unity sources of up to TESSALY_GROUP_SIZE files:
# most of a file's compile is parsing the Qt and QCoro headers, so a build
# with an empty cache, as on a fresh CI machine, takes far less time. Off by
# default: while working on one file, its own compile is quicker.
#
# The generated sources name their files relative to the folder of the
# CMakeLists.txt that groups them, so ccache reuses their compiles in any
# checkout;
# CMake's own unity build writes absolute paths. Names local to a file
# (anonymous namespace, static) must therefore be unique within its folder:
# a clash fails to build, or, for functions of different parameters, becomes
# a silent overload. Keep such helpers' names specific to their file, and put
# no using-directive for the project's own namespaces at file scope.
option(TESSALY_SOURCE_GROUPS "Compile each source folder as a few unity sources" OFF)
set(TESSALY_GROUP_SIZE 8 CACHE STRING "Most files in one unity source")

# Splits the sorted `files` (relative to the current source folder, which
# must be on the target's include path) into as few groups of at most `size`
# as will do, filled evenly, and writes each group's unity source as
# <binary dir>/groups/<stem>_<n>.cpp. In each, every file's include is
# wrapped in the lines `prefix` and `suffix` (with @NAME@ replaced by the
# file's name without extension). The files themselves become headers to the
# build (automoc still reads them); the list of unity sources is returned in
# `out_var`.
function(tessaly_write_groups out_var stem size prefix suffix)
  set(files ${ARGN})
  list(SORT files)
  list(LENGTH files count)
  set(unities)
  if(count EQUAL 0)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  math(EXPR groups "(${count} + ${size} - 1) / ${size}")
  set(index 0)
  foreach(file ${files})
    math(EXPR group "${index} * ${groups} / ${count}")
    if(NOT DEFINED content_${group})
      set(content_${group} "// Generated: ${stem} group ${group}, compiled as one source.\n")
    endif()
    get_filename_component(name ${file} NAME_WE)
    string(REPLACE "@NAME@" ${name} before "${prefix}")
    string(REPLACE "@NAME@" ${name} after "${suffix}")
    string(APPEND content_${group} "${before}#include \"${file}\"\n${after}")
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR index "${index} + 1")
  endforeach()
  math(EXPR last "${groups} - 1")
  foreach(group RANGE ${last})
    set(unity ${CMAKE_CURRENT_BINARY_DIR}/groups/${stem}_${group}.cpp)
    file(CONFIGURE OUTPUT ${unity} CONTENT "${content_${group}}")
    # GCC takes an anonymous-namespace type in a coroutine frame of an
    # included file for one that a header shares between sources; here every
    # file is still compiled once, in this source alone.
    set_source_files_properties(${unity} PROPERTIES SKIP_AUTOMOC ON
      COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    list(APPEND unities ${unity})
  endforeach()
  set(${out_var} ${unities} PARENT_SCOPE)
endfunction()

# Compiles `target`'s *.cpp files in each of `dirs` (folders under the
# current source folder, which must be on the target's include path) as
# unity sources, one set per folder.
function(tessaly_group_sources target)
  if(NOT TESSALY_SOURCE_GROUPS)
    return()
  endif()
  # Only the folders' files that are the target's own (a folder can lend a
  # few files to a library below it).
  get_target_property(own ${target} SOURCES)
  foreach(dir ${ARGN})
    file(GLOB globbed RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    set(files)
    foreach(file ${globbed})
      if(${CMAKE_CURRENT_SOURCE_DIR}/${file} IN_LIST own)
        list(APPEND files ${file})
      endif()
    endforeach()
    string(REPLACE "/" "_" stem ${dir})
    tessaly_write_groups(unities ${stem} ${TESSALY_GROUP_SIZE} "" "" ${files})
    target_sources(${target} PRIVATE ${unities})
  endforeach()
endfunction()

# One program per file of `files` (relative to the current source folder),
# named after the file and linked to `library`. With TESSALY_SOURCE_GROUPS
# they are all compiled in a few unity sources into the shared library
# `group_target`, where each file's main() is renamed after its program;
# each program is then a one-line main() that calls its own.
function(tessaly_add_programs group_target library)
  if(NOT TESSALY_SOURCE_GROUPS)
    foreach(file ${ARGN})
      get_filename_component(name ${file} NAME_WE)
      add_executable(${name} ${file})
      target_link_libraries(${name} PRIVATE ${library})
    endforeach()
    return()
  endif()
  if(NOT ARGN)
    return()
  endif()
  string(REPLACE "tessaly_" "" stem ${group_target})
  tessaly_write_groups(unities ${stem} ${TESSALY_GROUP_SIZE} "#define main program_@NAME@\n" "#undef main\n" ${ARGN})
  add_library(${group_target} SHARED ${ARGN} ${unities})
  # The files include their neighbours' headers by plain name.
  target_include_directories(${group_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${group_target} PUBLIC ${library})
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME_WE)
    set(main ${CMAKE_CURRENT_BINARY_DIR}/groups/${name}_main.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT
      "// Generated: the main() of ${name}, whose body is in ${group_target}.\nint program_${name}(int argc, char** argv);\nint main(int argc, char** argv) { return program_${name}(argc, argv); }\n")
    add_executable(${name} ${main})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${group_target})
  endforeach()
endfunction()
