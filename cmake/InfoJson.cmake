# Writes Info.json beside the executables: the application's identifier,
# version and integer build number, and its configuration keys (OAuth client
# ids). The Google keys come from google-oauth.local.json at the source root
# when it exists (either Google's downloaded "installed" client file or a flat
# {"client_id", "client_secret"} object); the GitHub and Zoom keys from cache
# variables when set. Without its key Google or GitHub is "not configured":
# there is no built-in id (docs/google-setup.md, docs/github-setup.md).

# `value` as a JSON string literal.
function(_info_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Sets `key` in _info to `value` as a JSON string, unless `value` is empty
# once stripped (an unset build setting leaves its key out).
macro(_info_json_optional key value)
  string(STRIP "${value}" _optional)
  if(NOT _optional STREQUAL "")
    _info_json_string(_optional "${_optional}")
    string(JSON _info SET "${_info}" ${key} "${_optional}")
  endif()
endmacro()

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
    _info_json_string(_id "${_id}")
    string(JSON _info SET "${_info}" TessalyGoogleClientID "${_id}")
  endif()
  string(JSON _secret ERROR_VARIABLE _err GET "${_google}" client_secret)
  if(NOT _err)
    _info_json_string(_secret "${_secret}")
    string(JSON _info SET "${_info}" TessalyGoogleClientSecret "${_secret}")
  endif()
endif()
_info_json_optional(TessalyGitHubClientID "${TESSALY_GITHUB_CLIENT_ID}")
_info_json_optional(TessalyZoomClientID "${TESSALY_ZOOM_CLIENT_ID}")
# The maker's web site (an https address) and the domain of the
# organisation's Google accounts: both named in the interface only when set.
string(STRIP "${TESSALY_WEBSITE}" _website)
if(NOT _website STREQUAL "")
  if(NOT _website MATCHES "^https://[^/?#@ ]+")
    message(FATAL_ERROR "TESSALY_WEBSITE must be an https address, not \"${TESSALY_WEBSITE}\"")
  endif()
endif()
_info_json_optional(TessalyWebsite "${_website}")
_info_json_optional(TessalyGoogleAccountDomain "${TESSALY_GOOGLE_ACCOUNT_DOMAIN}")
# Where the Google client file goes and the guide to making it, named by the
# connect screen while Google is not configured.
_info_json_string(_client_file "${_google_file}")
string(JSON _info SET "${_info}" TessalyGoogleClientFile "${_client_file}")
_info_json_string(_setup_guide "${CMAKE_SOURCE_DIR}/docs/google-setup.md")
string(JSON _info SET "${_info}" TessalyGoogleSetupGuide "${_setup_guide}")
string(JSON _info SET "${_info}" CFBundleIdentifier "\"${TESSALY_APP_IDENTIFIER}\"")
string(JSON _info SET "${_info}" CFBundleDisplayName "\"${PROJECT_NAME}\"")
string(JSON _info SET "${_info}" CFBundleShortVersionString "\"${PROJECT_VERSION}\"")
# A JSON number, so the build keeps its integer type.
string(JSON _info SET "${_info}" CFBundleVersion "${TESSALY_BUILD}")
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/bin/Info.json" CONTENT "${_info}\n")
