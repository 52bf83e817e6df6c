# Renders a manual page as plain text with CR LF line ends, for systems
# without man(1):
#   cmake -DGROFF=<groff> -DPAGE=<page.1> -DOUTPUT=<page.txt>
#         [-DREGISTERS=<name=value,...>] [-DTITLE=<title>] -P ManText.cmake
# The text is ASCII, without bold, underline or hyphenation, one continuous
# page of 78 columns, ragged right (ManText.tmac): display blocks keep each
# line whole, however long. REGISTERS select the page's variant
# (doc/vintrel.1: windows=1 for the Windows manual, and readme=1 too for the
# README). With a TITLE the manual's header and footer lines give way to that
# title.
if(NOT GROFF)
  message(FATAL_ERROR "groff not found: install the Debian package groff-base")
endif()
set(registers)
string(REPLACE "," ";" REGISTERS "${REGISTERS}")
foreach(register IN LISTS REGISTERS)
  list(APPEND registers -r${register})
endforeach()
execute_process(
  # AD sets the adjustment of groff 1.23's man macros, which set it anew at
  # the page's start; older ones keep what ManText.tmac sets.
  COMMAND ${GROFF} -man -M${CMAKE_CURRENT_LIST_DIR} -mManText -dAD=l -Tascii -rcR=1 -rHY=0 -rLL=78n ${registers}
          -P-cbou ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff failed on ${PAGE} (${result}):\n${errors}")
endif()
# Trailing blanks go, and so do the blank lines groff leaves at the end.
string(REGEX REPLACE "[ ]+\n" "\n" text "${text}")
string(REGEX REPLACE "\n\n+$" "\n" text "${text}")
if(TITLE)
  # The first line is the header, the last the footer; blank lines around them go too.
  # (Cut by position: REGEX REPLACE would take ^ as the start of every match.)
  string(FIND "${text}" "\n" first)
  math(EXPR first "${first} + 1")
  string(SUBSTRING "${text}" ${first} -1 text)
  string(STRIP "${text}" text)
  string(FIND "${text}" "\n" last REVERSE)
  string(SUBSTRING "${text}" 0 ${last} text)
  string(STRIP "${text}" text)
  string(APPEND text "\n")
  string(LENGTH "${TITLE}" length)
  string(REPEAT "=" ${length} rule)
  set(text "${TITLE}\n${rule}\n\n${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
