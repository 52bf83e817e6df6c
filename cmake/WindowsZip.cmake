# The zip for Windows users: vintrel.exe, the README and the manual page as
# text with CR LF line ends, in a folder of the zip's own name.
#
#   target windows-zip   <build>/vintrel-<version>-win64.zip
#
# Included after Packaging.cmake, which renders the manual page as text.

set(VINTREL_ZIP_NAME vintrel-${PROJECT_VERSION}-win64)
set(VINTREL_ZIP ${CMAKE_BINARY_DIR}/${VINTREL_ZIP_NAME}.zip)
set(VINTREL_ZIP_STAGE ${CMAKE_BINARY_DIR}/zip/${VINTREL_ZIP_NAME})
add_custom_command(
  OUTPUT ${VINTREL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${VINTREL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VINTREL_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vintrel> ${VINTREL_ZIP_STAGE}/vintrel.exe
  # The static runtime brings its debugging sections along; users need none.
  COMMAND ${CMAKE_STRIP} ${VINTREL_ZIP_STAGE}/vintrel.exe
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${VINTREL_ZIP_STAGE}/README.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/CrLf.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${VINTREL_MAN_TEXT} ${VINTREL_ZIP_STAGE}/vintrel.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${VINTREL_ZIP} --format=zip ${VINTREL_ZIP_NAME}
  DEPENDS vintrel ${VINTREL_MAN_TEXT} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/CrLf.cmake
  COMMENT "Packing ${VINTREL_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows-zip DEPENDS ${VINTREL_ZIP})
