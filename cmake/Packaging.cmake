# What is installed beside the program, and the Debian package.
#
#   cmake --install      the program, its manual page vintrel(1), the bash
#                        completion, and README, changelog and copyright
#   target package       the Debian package <package dir>/vintrel_<version>_<arch>.deb
#                        (`make package` builds it with Debian's compiler flags)
#   target man-text      the manual page as plain text with CR LF line ends,
#                        <build>/vintrel.txt (the Linux page; the zip's
#                        Windows texts: WindowsZip.cmake)
#
# Included at the end of the top-level CMakeLists.txt, after the program's
# own install rule.

include(GNUInstallDirs)

set(VINTREL_MAN_PAGE ${PROJECT_SOURCE_DIR}/doc/vintrel.1)
set(VINTREL_COMPLETION ${PROJECT_SOURCE_DIR}/contrib/bash-completion/vintrel)
set(VINTREL_DEB_FILES ${PROJECT_SOURCE_DIR}/packaging/deb)
set(VINTREL_PACKAGE_MAINTAINER "Vintrel maintainers <maintainers@users.noreply.c-seed-23666894.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(VINTREL_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR} CACHE PATH "Folder that receives the Debian package")

# --- The manual page as plain text -------------------------------------------

find_program(VINTREL_GROFF groff)
set(VINTREL_MAN_TEXT ${CMAKE_BINARY_DIR}/vintrel.txt)
add_custom_command(
  OUTPUT ${VINTREL_MAN_TEXT}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${VINTREL_GROFF} -DPAGE=${VINTREL_MAN_PAGE} -DOUTPUT=${VINTREL_MAN_TEXT}
          -P ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
  DEPENDS ${VINTREL_MAN_PAGE} ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
          ${PROJECT_SOURCE_DIR}/cmake/ManText.tmac
  COMMENT "Rendering the manual page as text"
  VERBATIM)
add_custom_target(man-text DEPENDS ${VINTREL_MAN_TEXT})

if(WIN32)
  return()
endif()

# --- Installed files -----------------------------------------------------------

# The page, the README and the changelog are installed gzipped, as Debian
# wants them; -n leaves the name and time out of the gzip header, so the same
# sources give the same files.
find_program(VINTREL_GZIP gzip REQUIRED)
set(VINTREL_GZIPPED)
function(vintrel_gzip source name)
  set(plain ${CMAKE_BINARY_DIR}/installed/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${VINTREL_GZIP} -9nf ${plain}
    DEPENDS ${source}
    VERBATIM)
  set(VINTREL_GZIPPED ${VINTREL_GZIPPED} ${plain}.gz PARENT_SCOPE)
endfunction()
vintrel_gzip(${VINTREL_MAN_PAGE} vintrel.1)
vintrel_gzip(${PROJECT_SOURCE_DIR}/README.md README.md)
vintrel_gzip(${VINTREL_DEB_FILES}/changelog changelog)
add_custom_target(vintrel_installed_docs ALL DEPENDS ${VINTREL_GZIPPED})

install(FILES ${CMAKE_BINARY_DIR}/installed/vintrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads it from here on the first TAB after "vintrel", for
# /usr as for /usr/local.
install(FILES ${VINTREL_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_BINARY_DIR}/installed/README.md.gz ${CMAKE_BINARY_DIR}/installed/changelog.gz
              ${VINTREL_DEB_FILES}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripped program (cmake --install --strip, and the package) also loses the
# compiler's note in .comment, which nothing reads at run time.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:vintrel>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# --- Checks of the page and the completion --------------------------------------

if(VINTREL_TESTS)
  add_test(NAME packaging.man_page
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/man_page_test.sh
                   ${VINTREL_MAN_PAGE} ${PROJECT_VERSION} ${VINTREL_DEB_FILES}/changelog)
  # The page as plain text: make man-text's, and the zip's two texts.
  add_test(NAME packaging.man_text
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/man_text_test.sh ${CMAKE_COMMAND}
                   ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake ${VINTREL_GROFF} ${VINTREL_MAN_PAGE} ${PROJECT_VERSION})
  add_test(NAME packaging.bash_completion
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/bash_completion_test.sh ${VINTREL_COMPLETION})
  # The manual's Linux examples, run with the program just built.
  add_test(NAME packaging.doc_examples
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/doc_examples_test.sh linux ${VINTREL_MAN_PAGE}
                   ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:vintrel>)
endif()

# --- The Debian package --------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vintrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vintrel maintainers")
set(CPACK_PACKAGE_CONTACT "${VINTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${VINTREL_PACKAGE_DIRECTORY})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merges the daily log files of several systems into one")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Vintrel finds the log files of one day below a base folder, in a folder for\n"
    "each system or with the system in the file name, and merges their entries\n"
    "into one file in time order, each behind the name of its system. Dates\n"
    "and times are read in the user's locale. It then removes repeated lines,\n"
    "keeping the merged file as a backup, and can delete the sources once\n"
    "their entries are safe. It suits a nightly job: it runs unattended, opens\n"
    "every file exclusively and never leaves a short file as a success.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VINTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# /show opens the result with xdg-open and shows a failure in a dialog; a
# locale other than C needs the locales package.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "locales | locales-all, xdg-utils, zenity | kdialog | x11-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
