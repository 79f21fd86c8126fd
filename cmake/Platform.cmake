# Chooses the platform layer: the system services (platform_*.cpp), the
# console keyboard, and the capture backend: winmm on Windows, ALSA on Linux
# when its headers are present, otherwise a backend that reports that live
# capture is not available in this build.
set(CASSORA_CAPTURE_BACKEND "" CACHE STRING "Capture backend: winmm, alsa or none (empty: pick for the platform)")
set_property(CACHE CASSORA_CAPTURE_BACKEND PROPERTY STRINGS "" winmm alsa none)
if(CASSORA_CAPTURE_BACKEND STREQUAL "")
  if(WIN32)
    set(CASSORA_CAPTURE_BACKEND winmm)
  else()
    find_package(ALSA QUIET)
    if(ALSA_FOUND)
      set(CASSORA_CAPTURE_BACKEND alsa)
    else()
      set(CASSORA_CAPTURE_BACKEND none)
    endif()
  endif()
endif()

# A mistyped name would otherwise surface only as a missing source file.
if(NOT CASSORA_CAPTURE_BACKEND MATCHES "^(winmm|alsa|none)$")
  message(FATAL_ERROR "CASSORA_CAPTURE_BACKEND must be winmm, alsa or none, not '${CASSORA_CAPTURE_BACKEND}'")
endif()
set(CASSORA_CAPTURE_SOURCES sources/capture_${CASSORA_CAPTURE_BACKEND}.cpp)
set(CASSORA_CAPTURE_LIBS "")
if(CASSORA_CAPTURE_BACKEND STREQUAL "alsa")
  find_package(ALSA REQUIRED)
  find_package(Threads REQUIRED)
  list(APPEND CASSORA_CAPTURE_LIBS ALSA::ALSA Threads::Threads)
elseif(CASSORA_CAPTURE_BACKEND STREQUAL "winmm")
  list(APPEND CASSORA_CAPTURE_LIBS winmm)
endif()

if(WIN32)
  set(CASSORA_PLATFORM windows)
else()
  set(CASSORA_PLATFORM posix)
endif()
set(CASSORA_PLATFORM_SOURCES sources/platform_${CASSORA_PLATFORM}.cpp sources/console_keys_${CASSORA_PLATFORM}.cpp
  ${CASSORA_CAPTURE_SOURCES})
message(STATUS "Capture backend: ${CASSORA_CAPTURE_BACKEND}")
