# Runs at install time (the prefix is only known then): fills a desktop entry
# template with the installed program's path and installs it.
#   quill_install_desktop_entry(<template> <program path> <destination dir> <scratch dir>)
# The destination is under the prefix; file(INSTALL) adds DESTDIR itself.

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

function(quill_install_desktop_entry template program destination scratch)
  quill_exec_argument("${program}" QUILL_EXEC)
  string(REPLACE "\\" "\\\\" QUILL_TRYEXEC "${program}")
  get_filename_component(_name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" _name "${_name}")
  # One scratch folder per installed path, so installs to two prefixes never mix.
  string(MD5 _key "${program}")
  set(_filled "${scratch}/${_key}/${_name}")
  configure_file("${template}" "${_filled}" @ONLY)
  file(INSTALL DESTINATION "${destination}" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${_filled}")
endfunction()
