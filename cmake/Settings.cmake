# Build-time settings of the product. There is no configuration file, command
# line option or environment variable: change these with -D at configure time.
set(TAVREL_API_BASE_URL "https://portal.tavrel.example/api/" CACHE STRING "Backend base URL, ending in /api/")
set(TAVREL_WEB_PORTAL_URL "https://portal.tavrel.example" CACHE STRING "Web portal base URL")
set(TAVREL_REACHABILITY_PROBES "https://one.one.one.one/;https://dns.google/" CACHE STRING "Internet reachability probe addresses (;-separated)")
set(TAVREL_REACHABILITY_TIMEOUT_MS "3000" CACHE STRING "Time-out of one reachability probe")
set(TAVREL_CRM_URL "https://crm.tavrel.example" CACHE STRING "Staff CRM address")
# The test build asks no host outside this machine: its Gravatar pictures
# come from a loopback port nothing listens on (refused at once, no lookup).
if(TAVREL_SANITIZE)
  set(tavrel_gravatar_default "https://127.0.0.1:9")
else()
  set(tavrel_gravatar_default "https://www.gravatar.com")
endif()
set(TAVREL_GRAVATAR_HOST "${tavrel_gravatar_default}" CACHE STRING "Gravatar host")
set(TAVREL_PAPERLESS_DOMAIN "paperless.tavrel.example" CACHE STRING "Domain of the paperless service")
set(TAVREL_DISCORD_OAUTH_HOST "discord.com" CACHE STRING "Discord's OAuth host")
set(TAVREL_DISCORD_CLIENT_ID "" CACHE STRING "Discord client identifier")
set(TAVREL_GOOGLE_SERVER_CLIENT_ID "" CACHE STRING "Google server client identifier (sent to the backend's audience)")
set(TAVREL_GOOGLE_DESKTOP_CLIENT_ID "" CACHE STRING "Google OAuth client id of the desktop flow; empty disables Google sign-in")
set(TAVREL_GOOGLE_DESKTOP_CLIENT_SECRET "" CACHE STRING "Google desktop client secret (not confidential for installed apps)")
set(TAVREL_GOOGLE_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Google authorisation endpoint")
set(TAVREL_GOOGLE_TOKEN_URL "https://oauth2.googleapis.com/token" CACHE STRING "Google token endpoint")
set(TAVREL_FIREBASE_API_KEY "" CACHE STRING "Firebase API key")
set(TAVREL_FIREBASE_APP_ID "" CACHE STRING "Firebase application id")
set(TAVREL_FIREBASE_MESSAGING_SENDER_ID "" CACHE STRING "Firebase messaging sender id")
set(TAVREL_FIREBASE_PROJECT_ID "" CACHE STRING "Firebase project id")
set(TAVREL_FIREBASE_STORAGE_BUCKET "" CACHE STRING "Firebase storage bucket")
set(TAVREL_FIREBASE_ANDROID_CLIENT_ID "" CACHE STRING "Firebase Android client id")
set(TAVREL_FIREBASE_IOS_CLIENT_ID "" CACHE STRING "Firebase iOS client id")
set(TAVREL_FIREBASE_IOS_BUNDLE_ID "" CACHE STRING "Firebase iOS bundle id")
set(TAVREL_PACKAGE_ID "de.tavrel.client" CACHE STRING "Package identifier")

string(REPLACE ";" "\", \"" TAVREL_REACHABILITY_PROBES_LIST "${TAVREL_REACHABILITY_PROBES}")
if(NOT TAVREL_API_BASE_URL MATCHES "/api/$")
  message(FATAL_ERROR "TAVREL_API_BASE_URL must end in /api/")
endif()
# Every request carries the access token and the account's data: the client
# refuses to send them in clear, so a build with a plain address could not
# sign anyone in. Plain http is for a backend on this machine (the demo).
string(TOLOWER "${TAVREL_API_BASE_URL}" api_base_lower)
if(NOT api_base_lower MATCHES "^https://[^/]"
   AND NOT api_base_lower MATCHES "^http://(localhost|127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\])(:[0-9]+)?/")
  message(FATAL_ERROR "TAVREL_API_BASE_URL is \"${TAVREL_API_BASE_URL}\": it must be an https:// address. "
                      "The access token and the account's data travel with every request, and the client sends "
                      "them over plain http only to a loopback host (127.0.0.1, ::1, localhost), as for the demo "
                      "backend.")
endif()
# A port outside 1 to 65535 (or not a number) makes an address no request can
# reach: the client would start and every call would fail without a word.
unset(api_port_reason)
if(api_base_lower MATCHES "^[a-z][a-z0-9+.-]*://([^/?#]*)")
  string(REGEX REPLACE "^.*@" "" api_authority "${CMAKE_MATCH_1}")
  # What follows the host's colon (an IPv6 host in brackets has colons of its own).
  set(api_port "")
  if(api_authority MATCHES "^\\[[^]]*\\]:(.*)$")
    set(api_port "${CMAKE_MATCH_1}")
  elseif(api_authority MATCHES "^[^[:][^:]*:(.*)$")
    set(api_port "${CMAKE_MATCH_1}")
  endif()
  if(NOT api_port STREQUAL "")
    string(REGEX REPLACE "^0+([0-9])" "\\1" api_port_number "${api_port}")
    if(NOT api_port MATCHES "^[0-9]+$")
      set(api_port_reason "is not a number")
    elseif(api_port_number STREQUAL "0" OR api_port_number MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9]"
           OR api_port_number GREATER 65535)
      set(api_port_reason "is out of range")
    endif()
    if(DEFINED api_port_reason)
      message(FATAL_ERROR "TAVREL_API_BASE_URL is \"${TAVREL_API_BASE_URL}\": its port ${api_port} ${api_port_reason}. "
                          "A port is a number from 1 to 65535; with this address no request could reach the "
                          "backend.")
    endif()
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/settings.h.in ${CMAKE_BINARY_DIR}/generated/settings.h @ONLY)
