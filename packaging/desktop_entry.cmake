# Runs at install time (the prefix is only known then): fills a desktop entry
# template with the installed program's path and installs it.
#   quill_install_desktop_entry(<template> <program path> <destination dir>)
# The destination is under the prefix; DESTDIR (a staged install) is put before it.

# A path as one Exec argument: quoted, with the characters that are special
# inside quotes escaped, % doubled, then escaped again as a string value.
function(quill_exec_argument path out)
  if(path MATCHES "[\n\r]")
    message(FATAL_ERROR "a desktop entry cannot start a program whose path holds a line break: ${path}")
  endif()
  set(q "${path}")
  string(REPLACE "\\" "\\\\" q "${q}")
  string(REPLACE "\"" "\\\"" q "${q}")
  string(REPLACE "`" "\\`" q "${q}")
  string(REPLACE "$" "\\$" q "${q}")
  string(REPLACE "%" "%%" q "${q}")
  set(q "\"${q}\"")
  string(REPLACE "\\" "\\\\" q "${q}")
  set(${out} "${q}" PARENT_SCOPE)
endfunction()

function(quill_install_desktop_entry template program destination)
  quill_exec_argument("${program}" QUILL_EXEC)
  string(REPLACE "\\" "\\\\" QUILL_TRYEXEC "${program}")
  get_filename_component(_name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" _name "${_name}")
  # Filled in memory and written where it goes: the build folder may be another user's.
  file(READ "${template}" _text)
  string(CONFIGURE "${_text}" _filled @ONLY)
  set(_to "$ENV{DESTDIR}${destination}/${_name}")
  message(STATUS "Installing: ${_to}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${destination}")
  file(WRITE "${_to}" "${_filled}")
  file(CHMOD "${_to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
