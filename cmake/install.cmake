# The install, for a user (`cmake --install build --prefix ~/.local`, or scripts/install.sh)
# and for the Debian package (prefix /usr, debian/rules) alike:
#   <prefix>/lib/quillsweep/          Quillrun (and its window, quillrun-window.so), Quillconf,
#                                     quillsweep-log and quillsweep-setup side by side, with the
#                                     core they share, libquillcore.so. They keep
#                                     Code.lst, SaveDate.lst and the daily logs there when the user
#                                     may write to it (a user install), else in
#                                     $XDG_DATA_HOME/quillsweep (platform/program_directory.h)
#   <prefix>/bin/                     a link to each of the four
#   <prefix>/share/applications/      the launcher of Quillconf
#   <prefix>/share/quillsweep/        the log-on entry of Quillrun and the daily timer's units,
#                                     which quillsweep-setup --autostart|--timer puts in place for a user
#   <prefix>/share/icons/hicolor/     the icon in its sizes
#   <prefix>/share/metainfo/          the AppStream description of the editor
#   <prefix>/share/man/man1/          Quillrun(1), Quillconf(1), quillsweep-log(1), quillsweep-setup(1)
set(QUILL_PROGRAM_DIR lib/quillsweep)

foreach(_program Quillrun Quillconf quillsweep-log)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${QUILL_PROGRAM_DIR})
  endif()
endforeach()
# The core every program and the window share, found beside them.
install(TARGETS quillcore LIBRARY DESTINATION ${QUILL_PROGRAM_DIR})
# Quillrun's window, loaded from beside it when the strip is shown.
if(TARGET quillrun_window)
  install(TARGETS quillrun_window LIBRARY DESTINATION ${QUILL_PROGRAM_DIR})
endif()

install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/quillsweep-setup DESTINATION ${QUILL_PROGRAM_DIR})

# Relative links, so a staged install (DESTDIR, the package) stays valid when moved.
set(_links "")
foreach(_program Quillrun Quillconf quillsweep-log quillsweep-setup)
  if(TARGET ${_program} OR _program STREQUAL "quillsweep-setup")
    string(APPEND _links "
      file(CREATE_LINK \"../${QUILL_PROGRAM_DIR}/${_program}\"
           \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${_program}\" SYMBOLIC)
      message(STATUS \"Linking: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${_program}\")")
  endif()
endforeach()
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")${_links}")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/man/Quillrun.1 ${CMAKE_SOURCE_DIR}/packaging/man/Quillconf.1
              ${CMAKE_SOURCE_DIR}/packaging/man/quillsweep-log.1 ${CMAKE_SOURCE_DIR}/packaging/man/quillsweep-setup.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/quillsweep.timer
              ${CMAKE_SOURCE_DIR}/packaging/systemd/quillsweep.service.in
        DESTINATION share/quillsweep)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.example.quillsweep.metainfo.xml DESTINATION share/metainfo)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillsweep.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillsweep-${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME quillsweep.png)
endforeach()

set(_entries "include(\"${CMAKE_SOURCE_DIR}/packaging/desktop_entry.cmake\")\n")
if(TARGET Quillconf)
  string(APPEND _entries "quill_install_desktop_entry(
    \"${CMAKE_SOURCE_DIR}/packaging/quillsweep-quillconf.desktop.in\"
    \"\${CMAKE_INSTALL_PREFIX}/${QUILL_PROGRAM_DIR}/Quillconf\"
    \"\${CMAKE_INSTALL_PREFIX}/share/applications\")\n")
endif()
if(TARGET Quillrun)
  string(APPEND _entries "quill_install_desktop_entry(
    \"${CMAKE_SOURCE_DIR}/packaging/quillsweep-quillrun.desktop.in\"
    \"\${CMAKE_INSTALL_PREFIX}/${QUILL_PROGRAM_DIR}/Quillrun\"
    \"\${CMAKE_INSTALL_PREFIX}/share/quillsweep\")\n")
endif()
install(CODE "${_entries}")
