# Writes the source of the one program of the benchmarks (bench/CMakeLists.txt), run by the build:
#   cmake -DOUTPUT=<file> -DNAMES=<names> -DSOURCES=<sources> -P bench/programs.cmake
# NAMES and SOURCES are lists in the same order, their items parted by "|". The sources' includes come first,
# so that when each source is included into its namespace its own includes find their headers there already
# and add nothing to it.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" NAMES "${NAMES}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")

set(seen "")
set(prelude "")
set(units "")
set(dispatch "")
set(known "")
foreach(name source IN ZIP_LISTS NAMES SOURCES)
  file(STRINGS "${source}" includes REGEX "^#include ")
  foreach(line IN LISTS includes)
    if(NOT line IN_LIST seen)
      list(APPEND seen "${line}")
      string(APPEND prelude "${line}\n")
    endif()
  endforeach()
  string(APPEND units "namespace nimbrel_bench_${name} {\n#include \"${source}\"\n}  // namespace nimbrel_bench_${name}\n\n")
  string(APPEND dispatch "    if (name == \"bench_${name}\") return nimbrel_bench_${name}::main(argc, argv);\n")
  string(APPEND known " bench_${name}")
endforeach()

file(WRITE "${OUTPUT}" "// Written by bench/programs.cmake: every benchmark in one program, each source in a namespace of its own;
// the name the program is run by (a link named after a benchmark) chooses the benchmark.
${prelude}
#include <cstdio>
#include <cstring>
#include <string>

${units}int main(int argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    const std::string name = slash ? slash + 1 : argv[0];
${dispatch}    std::fprintf(stderr, \"%s: run it by the name of a benchmark:${known}\\n\", argv[0]);
    return 2;
}
")
