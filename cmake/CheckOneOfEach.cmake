# Fails when a source file holds its own copy of a helper that the program has once, in the lowest layer
# that needs it:
#   - percent-encoding ("%" and two hex digits per byte): platform/text/TextUtil.h, PercentEncode;
#   - the no-value marker -987654321: Zedirivez/Constants/NoValue.h, kNoValue and kNoValueText;
#   - the doubling of quotes of an SQL literal: Zedirivez/lib/LibFunctionsSql.cpp, TLibFunctions::QuotedStr;
#   - a date written into statement text: Zedirivez/lib/LibFunctionsSql.cpp, TLibFunctions::DateToFBDate
#     ('mm/dd/yyyy', with its time), and the framework's named formatting modes (RadOzar/RadOzarStringsSql.cpp:
#     'dd.mm.yyyy', TRadOzarStrings::GetDateNonUSSQL);
#   - a time written into statement text: TLibFunctions::TimeToFBTime (' hh:nn:ss') and the framework's modes
#     ('hh:nn:ss', TRadOzarStrings::GetTimeSQL);
#   - the escaping of a JSON string: platform/text/JsonText.cpp, AppendJsonString (both of its forms); a
#     string quoted with backslashes before '"' and '\' is one, but for a systemd command line's argument
#     (platform/service/ServiceWrapper.cpp, QuoteArg);
#   - an exception raised again, with a message of its own, from the handler of another:
#     platform/RethrowWithMessage.h, platform::RethrowWithMessage.
# The copies are found by their shapes: "%" and two hex digits, also through an ostream ("<< '%' << std::hex")
# or a format string ("%{:02X}"); a quote followed by a quote (also "if (c == '\'') o += c;", and a
# regex_replace that writes "''"); a date or time written by FormatDateTime, strftime, put_time, printf or a
# format string between quotes; '"' and '\' tested together; a standard exception made from the what() of the
# exception in hand, also when the call goes on to the next line.
# Comments are not read. tests/ and bench/ are outside the check.
#
#   cmake -DSOURCE_DIR=<root> -P cmake/CheckOneOfEach.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckOneOfEach: SOURCE_DIR is not set")
endif()
get_filename_component(root "${SOURCE_DIR}" ABSOLUTE)
set(layers platform Zedirivez RadOzar src app)

# name | home(s), separated by "," | regular expressions of a copy, separated by "|" (none holds a "|" or a
# ";"), read on a line without its "//" comment. Bracket arguments: a pattern stands as the regular expression
# engine reads it.
set(helpers
  [==[percent-encoding|platform/text/TextUtil.h|\+= *'%'|"%" *\+ *hex|'%' *\+ *hex|%%%[0.]?2h*[xX]|<< *['"]%['"] *<< *(std::)?[hus][epx]|"%\{:0?2[xX]\}"]==]
  [==[no-value marker|Zedirivez/Constants/NoValue.h|987654321|987'654'321]==]
  [==[SQL quote doubling|Zedirivez/lib/LibFunctionsSql.cpp|"'" *, *"''"|== *'\\'' *\) *[A-Za-z_][A-Za-z0-9_]* *\+= *'\\''|== *'\\'' *\) *[A-Za-z_][A-Za-z0-9_]*[.>]push_back\( *'\\''|== *'\\'' *\) *[A-Za-z_][A-Za-z0-9_]*[.>]append\( *1 *, *'\\''|\+= *"''"|append\( *"''"|regex_replace\(.*"''"|append\( *2 *, *'\\''|== *'\\'' *\) *{? *[A-Za-z_][A-Za-z0-9_]* *\+= *[A-Za-z_]|== *'\\'' *\) *{? *[A-Za-z_][A-Za-z0-9_]* *<< *[A-Za-z_']|== *'\\'' *\) *{? *[A-Za-z_][A-Za-z0-9_]*[.>]push_back\( *[A-Za-z_]]==]
  [==[SQL date literal|Zedirivez/lib/LibFunctionsSql.cpp,RadOzar/RadOzarStringsSql.cpp|Quoted(Str)?\(.*FormatDateTime\("[dmy]|'" *\+ *(TBrFormat::)?FormatDateTime\("[dmy]|"'%[0-9]*[dmYy][-/.]%|"'%[FD]|strftime\(.*"'%|put_time\(.*"'%|"'\{:%[dmYyFD]|"'\{:0?[24]d?\}[-/.]\{]==]
  [==[SQL time literal|Zedirivez/lib/LibFunctionsSql.cpp,RadOzar/RadOzarStringsSql.cpp|Quoted(Str)?\(.*FormatDateTime\("[hn]|'" *\+ *(TBrFormat::)?FormatDateTime\("[hn]|Quoted(Str)?\(.*TimeToStr\(|'" *\+ *(TBrFormat::)?TimeToStr\(|"' ?%[0-9]*[Hd]:%|"' ?%T|"' ?\{:%[HT]|"' ?\{:0?2d?\}:\{]==]
  [==[JSON string escaping|platform/text/JsonText.cpp|return *"\\\\\\""|\+= *"\\\\\\""|append\( *"\\\\\\""|"\\\\u]==]
  [==[backslash quoting of a string|platform/text/JsonText.cpp,platform/service/ServiceWrapper.cpp|'"' *[^ ]+ *[A-Za-z_][A-Za-z0-9_.]* *== *'\\\\'|'\\\\' *[^ ]+ *[A-Za-z_][A-Za-z0-9_.]* *== *'"'|case *'"' *: *case *'\\\\']==]
  [==[re-raising with a message|platform/RethrowWithMessage.h|throw *std::[a-z_]+\(.*\.what\(\)|return *std::[a-z_]+\(.*\.what\(\)]==])

set(copies "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${root}"
       "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp" "${root}/${layer}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${root}/${source}" lines)
    foreach(helper IN LISTS helpers)
      string(REPLACE "|" ";" parts "${helper}")
      list(GET parts 0 name)
      list(GET parts 1 home)
      list(SUBLIST parts 2 -1 patterns)
      string(REPLACE "," ";" homes "${home}")
      if(source IN_LIST homes)
        continue()
      endif()
      set(number 0)
      set(open "")
      foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        # A line that leaves a call open is read with the next one, and a copy named at its first line.
        set(read "${open}${code}")
        set(at ${number})
        if(open)
          set(at ${open_at})
        endif()
        set(open "")
        foreach(pattern IN LISTS patterns)
          if(read MATCHES "${pattern}")
            list(APPEND copies "${source}:${at}: a copy of the ${name} (its one place: ${home})")
            set(read "")
            break()
          endif()
        endforeach()
        if(read MATCHES "\\([^()]*$")
          set(open "${read} ")
          set(open_at ${at})
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(copies)
  foreach(copy IN LISTS copies)
    message(NOTICE "${copy}")
  endforeach()
  list(LENGTH copies count)
  message(FATAL_ERROR "${count} copy(ies) of a helper the program has once")
endif()
message(STATUS "Each of the helpers is written once.")
