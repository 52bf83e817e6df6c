# What is installed beside the program.
#
#   cmake --install      the program, its manual page vintrel(1), the bash
#                        completion, and README, changelog and copyright
#
# Included at the end of the top-level CMakeLists.txt, after the program's
# own install rule.

include(GNUInstallDirs)

set(VINTREL_MAN_PAGE ${PROJECT_SOURCE_DIR}/doc/vintrel.1)
set(VINTREL_COMPLETION ${PROJECT_SOURCE_DIR}/contrib/bash-completion/vintrel)
set(VINTREL_DEB_FILES ${PROJECT_SOURCE_DIR}/packaging/deb)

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
  add_test(NAME packaging.bash_completion
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/bash_completion_test.sh ${VINTREL_COMPLETION})
endif()
