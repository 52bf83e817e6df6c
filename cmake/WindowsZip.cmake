# The zip for Windows users: one folder, Vintrel, with vintrel.exe and, from
# the manual page's one source (doc/vintrel.1, its Windows variant), the
# manual vintrel.txt and README.txt, as text with CR LF line ends. Unpacked
# into C:\Program Files it gives C:\Program Files\Vintrel\vintrel.exe, the
# path that README.txt names.
#
#   target windows-zip   <build>/vintrel-<version>-win64.zip
#
# Included after Packaging.cmake.

set(VINTREL_ZIP_NAME vintrel-${PROJECT_VERSION}-win64)
set(VINTREL_ZIP ${CMAKE_BINARY_DIR}/${VINTREL_ZIP_NAME}.zip)
set(VINTREL_ZIP_FOLDER Vintrel)
set(VINTREL_ZIP_STAGE ${CMAKE_BINARY_DIR}/zip/${VINTREL_ZIP_FOLDER})
set(VINTREL_WINDOWS_MANUAL ${CMAKE_BINARY_DIR}/windows-docs/vintrel.txt)
set(VINTREL_WINDOWS_README ${CMAKE_BINARY_DIR}/windows-docs/README.txt)

add_custom_command(
  OUTPUT ${VINTREL_WINDOWS_MANUAL} ${VINTREL_WINDOWS_README}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${VINTREL_GROFF} -DPAGE=${VINTREL_MAN_PAGE} -DOUTPUT=${VINTREL_WINDOWS_MANUAL}
          -DREGISTERS=windows=1 -P ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
  COMMAND ${CMAKE_COMMAND} -DGROFF=${VINTREL_GROFF} -DPAGE=${VINTREL_MAN_PAGE} -DOUTPUT=${VINTREL_WINDOWS_README}
          -DREGISTERS=windows=1,readme=1 "-DTITLE=Vintrel ${PROJECT_VERSION} for Windows"
          -P ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
  DEPENDS ${VINTREL_MAN_PAGE} ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
          ${PROJECT_SOURCE_DIR}/cmake/ManText.tmac
  COMMENT "Rendering the Windows manual and README"
  VERBATIM)

add_custom_command(
  OUTPUT ${VINTREL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${VINTREL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VINTREL_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vintrel> ${VINTREL_ZIP_STAGE}/vintrel.exe
  # The static runtime brings its debugging sections along; users need none.
  COMMAND ${CMAKE_STRIP} ${VINTREL_ZIP_STAGE}/vintrel.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${VINTREL_WINDOWS_README} ${VINTREL_WINDOWS_MANUAL} ${VINTREL_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${VINTREL_ZIP} --format=zip ${VINTREL_ZIP_FOLDER}
  DEPENDS vintrel ${VINTREL_WINDOWS_MANUAL} ${VINTREL_WINDOWS_README}
  COMMENT "Packing ${VINTREL_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows-zip DEPENDS ${VINTREL_ZIP})

# The Windows examples of the manual, run under Wine's cmd with the program
# installed where README.txt puts it, in a Wine prefix of their own.
if(VINTREL_TESTS)
  add_test(NAME packaging.doc_examples_windows
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/doc_examples_test.sh windows ${VINTREL_MAN_PAGE}
                   ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:vintrel> ${PROJECT_SOURCE_DIR}/scripts/wine-run
                   ${CMAKE_BINARY_DIR}/wine-prefix-docs)
  set_tests_properties(packaging.doc_examples_windows PROPERTIES TIMEOUT 600)
endif()
