# Sourced by scripts/run, scripts/demo and scripts/test: the one
# configuration of the development tree .build/, so that the application a
# user starts is the one the tests ran on, and running one command after the
# other rebuilds nothing.
#
# - Each folder's sources and each test folder's tests compile as a few
#   unity sources (cmake/BuildSpeed.cmake, tests/CMakeLists.txt): most of a
#   file's compile is parsing the Qt headers it shares with its neighbours.
#   That every source also compiles on its own is checked by scripts/test
#   (configure_alone_tree below).
# - Optimised as a release is, with line tables only (-g1): enough for the
#   backtrace of a crash, and about a third less compile time than full
#   debug information. For stepping through code, configure a tree of your
#   own with -g.

# ccache (when installed) keys compiles by paths relative to the source
# root, so a clean clone elsewhere reuses what an earlier build of the same
# sources compiled; a cold cache only costs the lookups.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 \
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

TESSALY_GROUPS=(-DTESSALY_SOURCE_GROUPS=ON -DTESSALY_TEST_GROUPS=ON)
TESSALY_RELEASE_LINES_ONLY=-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

# Configures .build/ (quietly; cmake's own errors still show).
configure_build_tree() {
  cmake -S . -B .build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${TESSALY_GROUPS[@]}" "$TESSALY_RELEASE_LINES_ONLY" >/dev/null
}

# Configures .build-alone/: every source compiled on its own, as a hand-made
# tree without the groups does, so that a file that compiles only inside a
# group (an include it takes from an earlier file of the group) fails here.
# Nothing in it runs, so it is built unoptimised and without debug
# information, which is the least it can cost.
configure_alone_tree() {
  cmake -S . -B .build-alone -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DTESSALY_SPLIT_DWARF=OFF -DTESSALY_EXTRAS=OFF \
    -DTESSALY_SOURCE_GROUPS=OFF -DTESSALY_TEST_GROUPS=OFF >/dev/null
}
