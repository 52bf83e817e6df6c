# Renders a manual page as plain text with CR LF line ends, for systems
# without man(1):
#   cmake -DGROFF=<groff> -DPAGE=<page.1> -DOUTPUT=<page.txt> -P ManText.cmake
# The text is ASCII, without bold, underline or hyphenation, one continuous
# page of 78 columns.
if(NOT GROFF)
  message(FATAL_ERROR "groff not found: install the Debian package groff-base")
endif()
execute_process(
  COMMAND ${GROFF} -man -Tascii -rcR=1 -rHY=0 -rLL=78n -P-cbou ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff failed on ${PAGE} (${result}):\n${errors}")
endif()
# Trailing blanks go, and so do the blank lines groff leaves at the end.
string(REGEX REPLACE "[ ]+\n" "\n" text "${text}")
string(REGEX REPLACE "\n\n+$" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
