# What `cmake --install` puts where (GNUInstallDirs, so a prefix of /usr and
# DESTDIR work as packagers expect), and the packages CPack makes of it: a
# Debian package on Linux, a zip on Windows.

# The version has one source: the program's version text ("Cassora 0.3a").
file(STRINGS ${PROJECT_SOURCE_DIR}/driver/command_line.h version_line REGEX "kVersionText\\[\\] = ")
if(NOT version_line MATCHES "kVersionText\\[\\] = \"(([^\"]*) ([^\" ]+))\"")
  message(FATAL_ERROR "driver/command_line.h: no kVersionText \"<name> <version>\" to take the version from")
endif()
set(CASSORA_VERSION_TEXT ${CMAKE_MATCH_1})
set(CASSORA_VERSION ${CMAKE_MATCH_3})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/driver/command_line.h)

include(GNUInstallDirs)
set(CASSORA_PROGRAMS cassora cassora-chunks)
if(WIN32)
  # Flat, as Windows users unpack a zip: the programs beside README.txt and
  # LICENSE.txt, whose CR LF line ends every Windows editor shows.
  foreach(text README.md LICENSE)
    get_filename_component(stem ${text} NAME_WE)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${stem}.txt
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${text} -DOUT=${PROJECT_BINARY_DIR}/${stem}.txt
        -P ${PROJECT_SOURCE_DIR}/cmake/WriteCrlf.cmake
      DEPENDS ${text} cmake/WriteCrlf.cmake
      COMMENT "${stem}.txt with CR LF line ends")
    list(APPEND crlf_texts ${PROJECT_BINARY_DIR}/${stem}.txt)
  endforeach()
  add_custom_target(crlf_texts ALL DEPENDS ${crlf_texts})
  install(TARGETS ${CASSORA_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES ${crlf_texts} DESTINATION .)
else()
  # The pages carry the version text in their footer.
  foreach(page cassora.1 cassora-chunks.1)
    configure_file(man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(TARGETS ${CASSORA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Named as Debian wants it in a package's documentation folder.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # The recording the READMEs convert, beside the one that describes it.
  install(FILES examples/README.md examples/tape.wav DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME cassora)
set(CPACK_PACKAGE_VERSION ${CASSORA_VERSION})
set(CPACK_PACKAGE_VENDOR "Cassora developers")
set(CPACK_PACKAGE_CONTACT "Cassora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cassette tape sound to UEF tape image converter")
# Debug information stays in the build; the packages carry the programs alone.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # Depends computed from the programs themselves (dpkg-shlibdeps): zlib,
  # libsndfile and, with live capture, ALSA.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary above is its first line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Cassora reads a recording of an 8-bit home computer's cassette tape
(WAV, FLAC, AIFF, Ogg or MP3, or raw 8-bit samples) or listens to the sound
card, finds each block by its carrier tone and sync byte, checks both of its
CRCs, follows every file block by block, and writes the blocks into one
gzip-compressed UEF tape image.
cassora-chunks lists what an image holds.")
endif()
include(CPack)
