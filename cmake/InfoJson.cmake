# Writes Info.json beside the executables: the application's identifier,
# version and integer build number, and its configuration keys (OAuth client
# ids). The Google keys come from google-oauth.local.json at the source root
# when it exists (either Google's downloaded "installed" client file or a flat
# {"client_id", "client_secret"} object); the GitHub and Zoom keys from cache
# variables when set.
set(TESSALY_BUILD "1" CACHE STRING "Build number written to Info.json (a whole number from 1 up)")
string(LENGTH "${TESSALY_BUILD}" _build_digits)
if(NOT TESSALY_BUILD MATCHES "^[1-9][0-9]*$" OR _build_digits GREATER 15)
  message(FATAL_ERROR "TESSALY_BUILD must be a whole number from 1 up (at most 15 digits), not \"${TESSALY_BUILD}\"")
endif()
set(TESSALY_APP_IDENTIFIER "app.tessaly.Tessaly")

set(_info "{}")
set(_google_file "${CMAKE_SOURCE_DIR}/google-oauth.local.json")
if(EXISTS "${_google_file}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_google_file}")
  file(READ "${_google_file}" _google)
  string(JSON _installed ERROR_VARIABLE _err GET "${_google}" installed)
  if(NOT _err)
    set(_google "${_installed}")
  endif()
  string(JSON _id ERROR_VARIABLE _err GET "${_google}" client_id)
  if(NOT _err)
    string(JSON _info SET "${_info}" TessalyGoogleClientID "\"${_id}\"")
  endif()
  string(JSON _secret ERROR_VARIABLE _err GET "${_google}" client_secret)
  if(NOT _err)
    string(JSON _info SET "${_info}" TessalyGoogleClientSecret "\"${_secret}\"")
  endif()
endif()
if(TESSALY_GITHUB_CLIENT_ID)
  string(JSON _info SET "${_info}" TessalyGitHubClientID "\"${TESSALY_GITHUB_CLIENT_ID}\"")
endif()
if(TESSALY_ZOOM_CLIENT_ID)
  string(JSON _info SET "${_info}" TessalyZoomClientID "\"${TESSALY_ZOOM_CLIENT_ID}\"")
endif()
string(JSON _info SET "${_info}" CFBundleIdentifier "\"${TESSALY_APP_IDENTIFIER}\"")
string(JSON _info SET "${_info}" CFBundleDisplayName "\"${PROJECT_NAME}\"")
string(JSON _info SET "${_info}" CFBundleShortVersionString "\"${PROJECT_VERSION}\"")
# A JSON number, so the build keeps its integer type.
string(JSON _info SET "${_info}" CFBundleVersion "${TESSALY_BUILD}")
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/bin/Info.json" CONTENT "${_info}\n")
